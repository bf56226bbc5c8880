/*
 * Edits a working copy of the capture exceptions in a two-column list. Each row owns a heap copy
 * of its entry through the item's lParam, and Add, Modify and Delete change these copies alone,
 * setting changed_. OnApply then replaces the capture list with the rows. Leaving without applying
 * needs no undoing, but the copies must be freed while the list control still exists.
 */
#include "windows/options/PageExceptions.h"

#include <commctrl.h>

#include <memory>

#include "capture/ExceptionsList.h"
#include "locale/Locale.h"
#include "resource.h"
#include "settings/Settings.h"
#include "windows/options/ExceptionWindow.h"

namespace windows {

void PageExceptions::OnInit() {
    static_cast<void>(title_.Attach(Item(IDC_EXCEPTIONS_TITLE)));
    list_ = Item(IDC_EXCEPTIONS_LIST);
    // The page object outlives its window, so a mark left from an earlier opening has to be
    // cleared.
    changed_ = false;
    SetChecked(IDC_EXCEPTIONS_SMART, settings::GetSettings().useSmartDetection);

    RECT client{};
    GetClientRect(list_, &client);
    // The columns get only their widths here, half the list each; OnLocaleChanged sets the titles
    // and so must run after them.
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = client.right / 2;
        ListView_InsertColumn(list_, i, &column);
    }
    OnLocaleChanged();
    ListView_SetExtendedListViewStyle(list_, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    RemoveAllRows();
    for (const capture::ExceptionEntry& entry : capture::GetExceptionsList().Entries()) {
        AddRow(entry);
    }
}

void PageExceptions::OnLocaleChanged() {
    // The columns' text pointers lead into these strings, which therefore live until the loop is
    // done.
    const std::wstring names[] = {locale::GetString(IDS_EXCEPTIONS_COLUMN_PROGRAM),
                                  locale::GetString(IDS_EXCEPTIONS_COLUMN_CLASS)};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = const_cast<wchar_t*>(names[i].c_str());
        ListView_SetColumn(list_, i, &column);
    }
    // The rows are written again because the words shown for an empty program or class depend on
    // the language too.
    const int count = ListView_GetItemCount(list_);
    for (int row = 0; row < count; ++row) {
        if (const capture::ExceptionEntry* entry = EntryOf(row)) {
            ShowRow(row, *entry);
        }
    }
}

// WM_DESTROY reaches the page before its child controls are destroyed, so the rows can still be
// read and their entries deleted.
void PageExceptions::OnDestroy() {
    title_.Detach();
    RemoveAllRows();
    list_ = nullptr;
}

// Gives the row's own entry, which the caller may change but which stays the row's. A negative
// row, as from Selected() without a selection, gives null, and the callers rely on that.
capture::ExceptionEntry* PageExceptions::EntryOf(int row) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (row < 0 || !ListView_GetItem(list_, &item)) {
        return nullptr;
    }
    return reinterpret_cast<capture::ExceptionEntry*>(item.lParam);
}

void PageExceptions::AddRow(const capture::ExceptionEntry& entry) {
    // Held by the unique_ptr until the insertion succeeds, so a failed one frees the copy by
    // itself.
    auto copy = std::make_unique<capture::ExceptionEntry>(entry);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = ListView_GetItemCount(list_);
    item.pszText = const_cast<wchar_t*>(L"");
    item.lParam = reinterpret_cast<LPARAM>(copy.get());
    const int row = ListView_InsertItem(list_, &item);
    if (row < 0) {
        return;
    }
    // The row owns its copy from here on.
    static_cast<void>(copy.release());
    // The item was inserted with empty text; both columns are filled here.
    ShowRow(row, entry);
}

// An empty field is shown as the words for all programs or all windows, while the entry itself
// stays empty, so OnApply never stores the displayed words.
void PageExceptions::ShowRow(int row, const capture::ExceptionEntry& entry) const {
    const std::wstring program = entry.program.empty() ? locale::GetString(IDS_EXCEPTIONS_ALL_PROGRAMS) : entry.program;
    const std::wstring windowClass =
        entry.windowClass.empty() ? locale::GetString(IDS_EXCEPTIONS_ALL_WINDOWS) : entry.windowClass;
    ListView_SetItemText(list_, row, 0, const_cast<wchar_t*>(program.c_str()));
    ListView_SetItemText(list_, row, 1, const_cast<wchar_t*>(windowClass.c_str()));
}

void PageExceptions::RemoveAllRows() {
    if (list_ == nullptr) {
        return;
    }
    const int count = ListView_GetItemCount(list_);
    // The entries go first: after ListView_DeleteAllItems their pointers could no longer be read
    // from the rows.
    for (int row = 0; row < count; ++row) {
        delete EntryOf(row);
    }
    ListView_DeleteAllItems(list_);
}

int PageExceptions::Selected() const {
    return ListView_GetNextItem(list_, -1, LVNI_SELECTED);
}

// The id is the control's real one here; only the copy forwarded to the options window has it set
// to 0.
void PageExceptions::OnCommand(HWND, UINT code, UINT id) {
    if (code != BN_CLICKED) {
        return;
    }
    switch (id) {
    case IDC_EXCEPTIONS_ADD:
        Add();
        break;
    case IDC_EXCEPTIONS_MODIFY:
        Modify(Selected());
        break;
    case IDC_EXCEPTIONS_DELETE:
        Delete(Selected());
        break;
    default:
        break;
    }
}

void PageExceptions::OnNotify(NMHDR* header, LRESULT&) {
    if (header->idFrom != IDC_EXCEPTIONS_LIST) {
        return;
    }
    if (header->code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_DELETE) {
        Delete(Selected());
    } else if (header->code == NM_DBLCLK) {
        // A double click beside the rows has iItem -1, which Modify ignores.
        Modify(reinterpret_cast<const NMITEMACTIVATE*>(header)->iItem);
    }
}

void PageExceptions::Add() {
    ExceptionWindow editor;
    if (editor.Run(Handle(), capture::ExceptionEntry{}) != ExceptionWindow::kOk) {
        return;
    }
    // With both fields empty the entry would stand for all windows of all programs, so it is not
    // added.
    if (editor.Program().empty() && editor.WindowClass().empty()) {
        return;
    }
    AddRow(capture::ExceptionEntry{editor.Program(), editor.WindowClass()});
    SendPageChanged();
    changed_ = true;
}

void PageExceptions::Modify(int row) {
    capture::ExceptionEntry* entry = EntryOf(row);
    if (entry == nullptr) {
        return;
    }
    ExceptionWindow editor;
    if (editor.Run(Handle(), *entry) != ExceptionWindow::kOk) {
        return;
    }
    // Emptying both fields of an existing row removes it, and Delete does the reporting.
    if (editor.Program().empty() && editor.WindowClass().empty()) {
        Delete(row);
        return;
    }
    // Changed in place, so the pointer in the row stays valid.
    entry->program = editor.Program();
    entry->windowClass = editor.WindowClass();
    ShowRow(row, *entry);
    SendPageChanged();
    changed_ = true;
}

void PageExceptions::Delete(int row) {
    capture::ExceptionEntry* entry = EntryOf(row);
    if (entry == nullptr) {
        return;
    }
    // The row still holds the freed pointer until the next call removes it, so nothing may read
    // the row in between. Rows below then move up by one.
    delete entry;
    ListView_DeleteItem(list_, row);
    SendPageChanged();
    changed_ = true;
}

void PageExceptions::OnApply() {
    // Stored at every apply, since changed_ speaks only for the rows.
    settings::GetSettings().useSmartDetection = IsChecked(IDC_EXCEPTIONS_SMART);
    if (!changed_) {
        return;
    }
    // The list is rebuilt rather than patched: with three rows left it is emptied and gets those
    // three in row order.
    capture::ClearExceptions();
    const int count = ListView_GetItemCount(list_);
    for (int row = 0; row < count; ++row) {
        if (const capture::ExceptionEntry* entry = EntryOf(row)) {
            // The list drops an exact repeat of an earlier row.
            capture::AddException(*entry);
        }
    }
    // A second Apply without further edits then leaves the capture list alone.
    changed_ = false;
}

} // namespace windows
