#pragma once
#include <windows.h>
#include <commctrl.h>

#include "controls/StaticCtrl.h"
#include "resource.h"
#include "utils/UniqueHandle.h"
#include "windows/options/Page.h"

namespace windows {

// The services offered to the user: which are enabled, and in which order they come.
class PageServices final : public Page<IDD_PAGE_SERVICES> {
protected:
    void OnInit() override;
    void OnDestroy() override;
    void OnCommand(HWND control, UINT code, UINT id) override;
    void OnNotify(NMHDR* header, LRESULT& result) override;
    void OnApply() override;

private:
    void UpdateButtonsAndInfo() const;
    void Move(bool up);
    int Selected() const;

    controls::StaticCtrl title_;
    HWND list_ = nullptr; // not owned: the dialog's list view
    utils::UniqueImageList images_;
    bool filled_ = false;
    bool orderChanged_ = false;
};

} // namespace windows
