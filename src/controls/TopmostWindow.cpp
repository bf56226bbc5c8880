#include "controls/TopmostWindow.h"

#include <string>

#include "locale/Locale.h"
#include "resource.h"

namespace controls {

bool IsTopmost(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

void UpdateAlwaysOnTopItem(HWND window, HMENU systemMenu) {
    if (systemMenu == nullptr || GetMenuState(systemMenu, SC_CLOSE, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
        return;
    }
    std::wstring text = locale::GetString(IDS_ALWAYS_ON_TOP);
    const UINT check = IsTopmost(window) ? MF_CHECKED : MF_UNCHECKED;
    if (GetMenuState(systemMenu, kAlwaysOnTopCommand, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
        // Both insertions go directly before Close, so the item must be added first for the
        // separator to end up between them.
        InsertMenuW(systemMenu, SC_CLOSE, MF_BYCOMMAND | MF_STRING | check, kAlwaysOnTopCommand, text.c_str());
        InsertMenuW(systemMenu, SC_CLOSE, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr);
        return;
    }
    // The locale may have changed since the item was added.
    ModifyMenuW(systemMenu, kAlwaysOnTopCommand, MF_BYCOMMAND | MF_STRING | check, kAlwaysOnTopCommand, text.c_str());
}

void ToggleTopmost(HWND window) {
    SetWindowPos(window, IsTopmost(window) ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED);
}

void TopmostWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_INITMENUPOPUP:
        if (HIWORD(lParam) != 0) { // the system menu
            UpdateAlwaysOnTopItem(window_.Handle(), reinterpret_cast<HMENU>(wParam));
        }
        break;
    case WM_SYSCOMMAND:
        if (wParam == kAlwaysOnTopCommand) {
            ToggleTopmost(window_.Handle());
            result = 0;
            handled = true;
        }
        break;
    default:
        break;
    }
}

} // namespace controls
