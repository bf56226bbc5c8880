#pragma once
#include "controls/StaticCtrl.h"
#include "resource.h"
#include "windows/options/Page.h"

namespace windows {

// The languages the language lists offer.
class PageLanguages final : public Page<IDD_PAGE_LANGUAGES> {
protected:
    void OnInit() override;
    void OnDestroy() override;
    void OnLocaleChanged() override;
    void OnCommand(HWND control, UINT code, UINT id) override;
    void OnApply() override;

private:
    controls::StaticCtrl title_;
    HWND list_ = nullptr; // not owned: the dialog's list view
};

} // namespace windows
