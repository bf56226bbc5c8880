#pragma once
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "controls/StaticCtrl.h"
#include "resource.h"
#include "services/ITranslateService.h"
#include "utils/UniqueHandle.h"
#include "windows/options/Page.h"

namespace windows {

// The services offered to the user: which are enabled, in which order they come, and which reads pictures.
class PageServices final : public Page<IDD_PAGE_SERVICES> {
protected:
    void OnInit() override;
    void OnDestroy() override;
    void OnCommand(HWND control, UINT code, UINT id) override;
    void OnNotify(NMHDR* header, LRESULT& result) override;
    void OnApply() override;

private:
    void UpdateButtonsAndInfo() const;
    // The services that read pictures, `chosen` selected.
    void FillRecognizers(const std::vector<services::ITranslateService*>& all, int chosen) const;
    void Move(bool up);
    int Selected() const;

    controls::StaticCtrl title_;
    HWND list_ = nullptr; // not owned: the dialog's list view
    utils::UniqueImageList images_;
    bool filled_ = false;
    bool orderChanged_ = false;
};

} // namespace windows
