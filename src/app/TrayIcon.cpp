#include "app/TrayIcon.h"

#include <algorithm>

#include <cwchar>
#include <string>

#include "app/AppMessages.h"
#include "controls/HotKeyText.h"
#include "locale/Locale.h"
#include "resource.h"
#include "settings/Settings.h"
#include "ui/ControlHelpers.h"
#include "ui/Fonts.h"
#include "utils/UniqueHandle.h"

namespace app {
namespace {

constexpr UINT kIconId = 0;
HICON LoadTrayImage(bool mouseModeOn) {
    // The notification area's size (16 at 100%, 24 at 150%), taken from the
    // icon's nearest image instead of stretching the 16-pixel one. Shared: the
    // system keeps one copy of each for the run, so switching mouse mode back
    // and forth loads nothing new.
    const int size = std::max(GetSystemMetrics(SM_CXSMICON), ui::ScaledToScreen(16));
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                         MAKEINTRESOURCEW(mouseModeOn ? IDI_APP_MOUSE : IDI_APP), IMAGE_ICON, size,
                                         size, LR_SHARED));
}

void SetItemText(HMENU menu, UINT item, bool byPosition, UINT stringId) {
    ui::SetMenuItemText(menu, item, byPosition, locale::GetString(stringId));
}

// The first item of the menu that opens a sub-menu.
int FirstSubMenuPosition(HMENU menu) {
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        if (GetSubMenu(menu, position) != nullptr) {
            return position;
        }
    }
    return -1;
}

} // namespace

std::wstring TrayTooltip(bool mouseModeOn) {
    const settings::Settings& settings = settings::GetSettings();
    const std::wstring hotKey = controls::HotKeyText(settings.enableHotKeys ? settings.hotKeyPopupWindow : 0);
    std::wstring lines = locale::GetString(mouseModeOn ? IDS_TRAY_TIP_MOUSE_ON : IDS_TRAY_TIP_MOUSE_OFF);
    // The key's name is put in, never read as a format.
    const size_t at = lines.find(L"%s");
    if (at != std::wstring::npos) {
        lines.replace(at, 2, hotKey);
    }
    return L"Linguarist\n" + lines;
}

void TrayIcon::Fill(bool mouseModeOn) {
    mouseModeOn_ = mouseModeOn;
    data_.hIcon = LoadTrayImage(mouseModeOn);
    // The notification area shows at most szTip's size; a longer text (a long translation) is cut.
    const std::wstring tip = TrayTooltip(mouseModeOn);
    const size_t length = std::min(tip.size(), std::size(data_.szTip) - 1);
    wmemcpy(data_.szTip, tip.c_str(), length);
    data_.szTip[length] = L'\0';
}

bool TrayIcon::Add(HWND window, bool mouseModeOn) {
    Remove();
    data_ = NOTIFYICONDATAW{};
    data_.cbSize = sizeof(data_);
    data_.hWnd = window;
    data_.uID = kIconId;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = app::UWM_TRAY_NOTIFY;
    Fill(mouseModeOn);
    wanted_ = true;
    locale::GetLocale().Register(this);
    localeObserved_ = true;
    if (TryAdd()) {
        return true;
    }
    retryUntil_ = GetTickCount64() + retry_.forMs;
    SetTimer(window, kRetryTimer, retry_.intervalMs, nullptr);
    return false;
}

bool TrayIcon::TryAdd() {
    // The shell may hold an icon of an earlier add that it did not confirm.
    notify_(NIM_DELETE, &data_);
    added_ = notify_(NIM_ADD, &data_) != FALSE;
    return added_;
}

void TrayIcon::OnShellStarted() {
    if (wanted_) {
        static_cast<void>(Add(data_.hWnd, mouseModeOn_));
    }
}

bool TrayIcon::OnTimer(UINT_PTR id) {
    if (id != kRetryTimer) {
        return false;
    }
    if (!wanted_ || TryAdd() || GetTickCount64() >= retryUntil_) {
        StopRetrying();
    }
    return true;
}

void TrayIcon::StopRetrying() {
    if (data_.hWnd != nullptr) {
        KillTimer(data_.hWnd, kRetryTimer);
    }
}

void TrayIcon::Update(bool mouseModeOn) {
    // A retry that is still to come adds the new image.
    Fill(mouseModeOn);
    if (added_) {
        notify_(NIM_MODIFY, &data_);
    }
}

void TrayIcon::OnLocaleChanged() {
    Update(mouseModeOn_);
}

void TrayIcon::Remove() {
    if (localeObserved_) {
        locale::GetLocale().Unregister(this);
        localeObserved_ = false;
    }
    StopRetrying();
    if (data_.hWnd != nullptr) {
        // Also when the last add failed: the shell may hold an icon of an earlier one.
        notify_(NIM_DELETE, &data_);
    }
    added_ = false;
    wanted_ = false;
}

void PrepareTrayMenu(HMENU menu, const settings::Settings& settings) {
    SetMenuDefaultItem(menu, ID_SHOW_MAIN_WINDOW, FALSE);
    if (settings.enableHistory) {
        SetItemText(menu, ID_SHOW_HISTORY, false, IDS_HISTORY);
    } else {
        DeleteMenu(menu, ID_SHOW_HISTORY, MF_BYCOMMAND);
    }
    SetItemText(menu, ID_SHOW_KEYBOARD, false, IDS_KEYBOARD);
    SetItemText(menu, ID_TRANSLATE_REGION, false, IDS_TRANSLATE_REGION);
    SetItemText(menu, ID_TRANSLATE_PICTURE, false, IDS_TRANSLATE_PICTURE);
    const int mousePosition = FirstSubMenuPosition(menu);
    if (mousePosition >= 0) {
        SetItemText(menu, static_cast<UINT>(mousePosition), true, IDS_MOUSE_MODE);
        HMENU mouseMenu = GetSubMenu(menu, mousePosition);
        SetItemText(mouseMenu, ID_MOUSE_MODE_ON, false, IDS_MOUSE_MODE_ON);
        CheckMenuItem(mouseMenu, ID_MOUSE_MODE_ON, MF_BYCOMMAND | (settings.mouseModeOn ? MF_CHECKED : MF_UNCHECKED));
        SetItemText(mouseMenu, ID_MOUSE_MODE_SHOW_ICON, false, IDS_SHOW_ICON);
        SetItemText(mouseMenu, ID_MOUSE_MODE_SHOW_TRANSLATION, false, IDS_SHOW_TRANSLATION);
        const UINT checked = settings.mouseMode == settings::MouseMode::ShowTranslation ? ID_MOUSE_MODE_SHOW_TRANSLATION
                                                                                        : ID_MOUSE_MODE_SHOW_ICON;
        CheckMenuItem(mouseMenu, checked, MF_BYCOMMAND | MF_CHECKED);
    }
    SetItemText(menu, ID_OPTIONS, false, IDS_OPTIONS);
    SetItemText(menu, ID_ABOUT, false, IDS_ABOUT);
    SetItemText(menu, ID_EXIT, false, IDS_EXIT);
}

void ShowTrayMenu(HWND window) {
    const utils::UniqueMenu bar(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
    if (!bar) {
        return;
    }
    HMENU menu = GetSubMenu(bar.Get(), 0);
    PrepareTrayMenu(menu, settings::GetSettings());

    POINT cursor{};
    GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr);
    PostMessageW(window, WM_NULL, 0, 0);
}

} // namespace app
