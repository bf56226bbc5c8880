#pragma once
#include <windows.h>

namespace controls {

// The system command of the "Always On Top" item.
constexpr UINT kAlwaysOnTopCommand = 1000;

[[nodiscard]] bool IsTopmost(HWND window);

// Puts the "Always On Top" item and a separator before Close in a system menu
// that has Close, or only refreshes the item's text and check mark when the
// menu has it already.
void UpdateAlwaysOnTopItem(HWND window, HMENU systemMenu);

// Makes a topmost window an ordinary one and the other way round, keeping its
// position and size.
void ToggleTopmost(HWND window);

// Adds "Always On Top" to the system menu of `Window`, which derives from it
// and from ui::WindowImpl and calls ProcessTopmostMessage in its ProcessMessage.
template <class Window> class TopmostWindow {
protected:
    void ProcessTopmostMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
        HWND window = static_cast<Window*>(this)->Handle();
        switch (message) {
        case WM_INITMENUPOPUP:
            if (HIWORD(lParam) != 0) { // the system menu
                UpdateAlwaysOnTopItem(window, reinterpret_cast<HMENU>(wParam));
            }
            break;
        case WM_SYSCOMMAND:
            if (wParam == kAlwaysOnTopCommand) {
                ToggleTopmost(window);
                result = 0;
                handled = true;
            }
            break;
        default:
            break;
        }
    }
};

} // namespace controls
