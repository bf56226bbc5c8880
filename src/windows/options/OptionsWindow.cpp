#include "windows/options/OptionsWindow.h"

#include <commctrl.h>

#include <string>

#include "controls/WindowPlacement.h"
#include "controls/WindowStyle.h"
#include "locale/Locale.h"
#include "resource.h"
#include "settings/Settings.h"

namespace windows {

namespace {

// The locale's window ids of the pages and their names where the locale has none, in page order.
struct PageName {
    UINT windowId;
    const wchar_t* name;
};
constexpr PageName kPageNames[OptionsWindow::kPageCount] = {
    {10, L"Basics"},    {16, L"Hot keys"},   {11, L"Connection"}, {12, L"Services"},
    {13, L"Languages"}, {14, L"Appearance"}, {15, L"Exceptions"},
};
constexpr UINT kOptionsWindowId = 2;

// Class names longer than 63 characters come back cut, and a failed call gives an empty string;
// neither equals a class name compared in this file.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

// The commands of a page's control that mean the user changed a value.
bool IsChangeCommand(HWND control, UINT code) {
    // Commands from menus and accelerators carry no control handle.
    if (control == nullptr) {
        return false;
    }
    const std::wstring name = ClassOf(control);
    if (code == EN_CHANGE) {
        return name == L"Edit" || name == L"msctls_hotkey32";
    }
    // The class has to be checked as well as the code: BN_CLICKED and STN_CLICKED are both 0, so a
    // click on a static would otherwise pass for a button's.
    if (code == BN_CLICKED) {
        return name == L"Button";
    }
    if (code == CBN_SELCHANGE) {
        return name == L"ComboBox" || name == L"ComboBoxEx32";
    }
    return false;
}

} // namespace

// The order must match kPageNames, since OnLocaleChanged uses one index for both: index 1 is
// hotkeys_ here and "Hot keys" there.
OptionsWindow::OptionsWindow()
    : pages_{&basics_, &hotkeys_, &internet_, &services_, &languages_, &appearance_, &exceptions_} {}

// The page objects are members and still alive in this body, which OnDestroy needs when it walks
// pages_.
OptionsWindow::~OptionsWindow() {
    Destroy();
}

void OptionsWindow::ShowOptionsWindow(HWND owner) {
    if (!Exists()) {
        // The list view, ComboBoxEx and link classes must be registered before a dialog template
        // that uses them is created, or that creation fails.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_USEREX_CLASSES | ICC_LINK_CLASS};
        InitCommonControlsEx(&controls);
        if (!CreateModelessDialog(IDD_OPTIONS, owner)) {
            return;
        }
    }
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
}

void OptionsWindow::SavePlacement() const {
    if (Exists()) {
        settings::Settings& settings = settings::GetSettings();
        static_cast<void>(controls::SaveWindowPlacement(Handle(), settings.windowOptionsPlacement,
                                                        settings.windowOptionsPlacementDpi));
    }
}

void OptionsWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        result = TRUE;
        handled = true;
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    // The title bar's close button takes the same way as Cancel, so changes already live are taken
    // back as well.
    case WM_CLOSE:
        Cancel();
        handled = true;
        break;
    case WM_COMMAND:
        OnCommand(wParam, lParam);
        handled = true;
        break;
    case WM_NOTIFY:
        OnNotify(reinterpret_cast<const NMHDR*>(lParam));
        break;
    case UWM_PAGE_CHANGED:
        EnableApply(true);
        handled = true;
        break;
    default:
        break;
    }
}

void OptionsWindow::OnInitDialog() {
    HWND dialog = Handle();
    EnableApply(false);
    pageList_ = GetDlgItem(dialog, IDC_OPTIONS_PAGES);
    PlaceWindow();

    RECT list{};
    GetWindowRect(pageList_, &list);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&list), 2);
    RECT client{};
    GetClientRect(dialog, &client);
    for (PageBase* page : pages_) {
        // A page that cannot be made is left out.
        if (page->CreatePage(dialog)) {
            SetWindowPos(page->Handle(), nullptr, list.right + 5, list.top, client.right - list.right - 10,
                         list.bottom - list.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
        }
    }

    OnLocaleChanged();
    locale::GetLocale().Register(this);
    ShowPage(0);
    static_cast<void>(controls::ApplyWindowStyle(dialog));
    ui::RegisterMessageFilter(this);
    styleChanged_.Start();
    initialised_ = true;
}

void OptionsWindow::OnDestroy() {
    initialised_ = false;
    SavePlacement();
    static_cast<void>(controls::RemoveWindowStyle(Handle()));
    styleChanged_.Stop();
    ui::UnregisterMessageFilter(this);
    locale::GetLocale().Unregister(this);
    for (PageBase* page : pages_) {
        page->Destroy();
    }
    pageList_ = nullptr;
}

void OptionsWindow::PlaceWindow() {
    const WINDOWPLACEMENT& saved = settings::GetSettings().windowOptionsPlacement;
    const RECT& normal = saved.rcNormalPosition;
    RECT box{};
    GetWindowRect(Handle(), &box);
    // An all-zero rectangle is taken as no saved placement, and the dialog is centred on the work
    // area of its owner's monitor. A dialog 700 wide on an area from 0 to 1920 gets x = (1920 -
    // 700) / 2 = 610.
    if (normal.left == 0 && normal.top == 0 && normal.right == 0 && normal.bottom == 0) {
        MONITORINFO monitor{sizeof(monitor)};
        HWND owner = GetWindow(Handle(), GW_OWNER);
        if (GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : Handle(), MONITOR_DEFAULTTOPRIMARY),
                            &monitor)) {
            const RECT& area = monitor.rcWork;
            const int x = area.left + ((area.right - area.left) - (box.right - box.left)) / 2;
            const int y = area.top + ((area.bottom - area.top) - (box.bottom - box.top)) / 2;
            SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return;
    }
    // Only the saved corner counts: the size is the dialog's own.
    RECT wanted{normal.left, normal.top, normal.left + (box.right - box.left), normal.top + (box.bottom - box.top)};
    const RECT shown = controls::NormalRectOnScreen(Handle(), wanted);
    SetWindowPos(Handle(), nullptr, shown.left, shown.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void OptionsWindow::OnLocaleChanged() {
    if (!Exists()) {
        return;
    }
    const locale::Locale& locale = locale::GetLocale();
    locale.ApplyTexts(Handle(), kOptionsWindowId);
    // Emptying the list loses the selection, so it is read first and set again at the end. At the
    // first call nothing is selected, the value is -1 and ShowPage makes the choice later.
    const int selected = static_cast<int>(SendMessageW(pageList_, LB_GETCURSEL, 0, 0));
    SendMessageW(pageList_, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kPageCount; ++i) {
        PageBase* page = pages_[static_cast<size_t>(i)];
        if (!page->Exists()) {
            continue;
        }
        // New words in the fields are no change of the user's.
        const bool initialised = initialised_;
        // The former value is put back afterwards rather than true, because the first call comes
        // from OnInitDialog, where it must stay false.
        initialised_ = false;
        locale.ApplyTexts(page->Handle(), kPageNames[i].windowId);
        page->OnLocaleChanged();
        initialised_ = initialised;
        const std::wstring name = locale.WindowCaption(kPageNames[i].windowId, kPageNames[i].name);
        const LRESULT item = SendMessageW(pageList_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // A negative result is an error code, not an item to attach the handle to.
        if (item >= 0) {
            SendMessageW(pageList_, LB_SETITEMDATA, static_cast<WPARAM>(item),
                         reinterpret_cast<LPARAM>(page->Handle()));
        }
    }
    if (selected >= 0) {
        SendMessageW(pageList_, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    }
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Gives the list item's number, which is lower than the index in pages_ after a page that was left
// out. No selection gives -1 too.
int OptionsWindow::CurrentPage() const {
    return Exists() ? static_cast<int>(SendMessageW(pageList_, LB_GETCURSEL, 0, 0)) : -1;
}

// Takes a list item's number; one out of range, such as the -1 of an empty selection, changes
// nothing. LB_SETCURSEL sends no LBN_SELCHANGE, so this does not come back through OnCommand.
void OptionsWindow::ShowPage(int index) {
    const int count = static_cast<int>(SendMessageW(pageList_, LB_GETCOUNT, 0, 0));
    if (index < 0 || index >= count) {
        return;
    }
    HWND shown = reinterpret_cast<HWND>(SendMessageW(pageList_, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
    for (PageBase* page : pages_) {
        if (page->Exists() && page->Handle() != shown) {
            ShowWindow(page->Handle(), SW_HIDE);
        }
    }
    ShowWindow(shown, SW_SHOW);
    SendMessageW(pageList_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void OptionsWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (id == IDOK && code == BN_CLICKED) {
        if (Apply()) {
            Destroy();
        }
        return;
    }
    if (id == IDC_OPTIONS_APPLY && code == BN_CLICKED) {
        static_cast<void>(Apply());
        return;
    }
    // Esc arrives here as well, turned into IDCANCEL by IsDialogMessageW in FilterMessage.
    if (id == IDCANCEL) {
        Cancel();
        return;
    }
    if (id == IDC_OPTIONS_PAGES && code == LBN_SELCHANGE) {
        ShowPage(static_cast<int>(SendMessageW(pageList_, LB_GETCURSEL, 0, 0)));
        return;
    }
    // PageBase forwards its commands with id 0, which tells them from those of this dialog's own
    // buttons.
    if (initialised_ && id == 0 && IsChangeCommand(control, code)) {
        EnableApply(true);
    }
}

void OptionsWindow::OnNotify(const NMHDR* header) {
    if (!initialised_ || header == nullptr || header->code != LVN_ITEMCHANGED ||
        ClassOf(header->hwndFrom) != L"SysListView32") {
        return;
    }
    const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // The state image bits hold the check mark (1 is clear, 2 is checked). A mere selection or
    // focus change has none of them set and is passed over.
    if ((change->uChanged & LVIF_STATE) != 0 && (change->uNewState & LVIS_STATEIMAGEMASK) != 0) {
        EnableApply(true);
    }
}

bool OptionsWindow::Apply() {
    // A value that cannot be stored stops everything before any page applies, so nothing half applies.
    for (int i = 0; i < kPageCount; ++i) {
        PageBase* page = pages_[static_cast<size_t>(i)];
        if (page->Exists() && SendMessageW(page->Handle(), UWM_PAGE_VALIDATE, 0, 0) == 0) {
            const int count = static_cast<int>(SendMessageW(pageList_, LB_GETCOUNT, 0, 0));
            for (int item = 0; item < count; ++item) {
                // The refusing page is looked up by its handle, since its index in pages_ need not
                // be its item number.
                if (reinterpret_cast<HWND>(SendMessageW(pageList_, LB_GETITEMDATA, static_cast<WPARAM>(item), 0)) ==
                    page->Handle()) {
                    ShowPage(item);
                }
            }
            return false;
        }
    }
    // Disabled before the pages store, so a page that reports a change while storing can still
    // enable it again.
    EnableApply(false);
    for (PageBase* page : pages_) {
        if (page->Exists()) {
            SendMessageW(page->Handle(), UWM_PAGE_APPLY, 0, 0);
        }
    }
    return true;
}

// The pages must get the message before Destroy, while their windows can still receive it.
void OptionsWindow::Cancel() {
    for (PageBase* page : pages_) {
        if (page->Exists()) {
            SendMessageW(page->Handle(), UWM_PAGE_CANCEL, 0, 0);
        }
    }
    Destroy();
}

void OptionsWindow::EnableApply(bool on) const {
    EnableWindow(GetDlgItem(Handle(), IDC_OPTIONS_APPLY), on ? TRUE : FALSE);
}

// A modeless dialog gets its Tab, arrow, Enter and Esc handling only through this call. True means
// the message has been dealt with and must not be dispatched again.
bool OptionsWindow::FilterMessage(MSG& message, HACCEL) {
    return Exists() && IsDialogMessageW(Handle(), &message) != FALSE;
}

} // namespace windows
