#pragma once
#include <windows.h>

#include "capture/ExceptionEntry.h"
#include "controls/StaticCtrl.h"
#include "resource.h"
#include "windows/options/Page.h"

namespace windows {

// The programs and windows in which the program stays inactive. The page edits copies; the real list is
// replaced only when the options are applied.
class PageExceptions final : public Page<IDD_PAGE_EXCEPTIONS> {
public:
    void OnLocaleChanged() override;

protected:
    void OnInit() override;
    void OnDestroy() override;
    void OnCommand(HWND control, UINT code, UINT id) override;
    void OnNotify(NMHDR* header, LRESULT& result) override;
    void OnApply() override;

private:
    void AddRow(const capture::ExceptionEntry& entry);
    void ShowRow(int row, const capture::ExceptionEntry& entry) const;
    capture::ExceptionEntry* EntryOf(int row) const;
    void RemoveAllRows();
    int Selected() const;
    void Add();
    void Modify(int row);
    void Delete(int row);

    controls::StaticCtrl title_;
    HWND list_ = nullptr; // not owned: the dialog's list view
    bool changed_ = false;
};

} // namespace windows
