#pragma once
#include <windows.h>

#include "ui/WindowImpl.h"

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

// Adds "Always On Top" to a window's system menu and carries the command out.
// The window holds one as a member and hands it its messages.
class TopmostWindow {
public:
    explicit TopmostWindow(const ui::WindowImpl& window) : window_(window) {}
    TopmostWindow(const TopmostWindow&) = delete;
    TopmostWindow& operator=(const TopmostWindow&) = delete;

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled);

private:
    const ui::WindowImpl& window_;
};

} // namespace controls
