#pragma once
#include <windows.h>

#include <string>

namespace utils {

// The window with the keyboard focus in the foreground thread, or null.
HWND FocusedWindow();

// The window's class name (at most 260 characters); false when it is empty.
[[nodiscard]] bool WindowClassName(HWND window, std::wstring& name);

// Whether the window has the topmost extended style.
[[nodiscard]] bool IsTopmost(HWND window);

// Moves the window into (on) or out of (off) the topmost band without moving or sizing
// it; true when the system call succeeds.
[[nodiscard]] bool SetTopmost(HWND window, bool on);

// Brings the window to the top of its band and activates it, without moving or sizing it
// and without reordering its owner.
void RaiseWindow(HWND window);

// A window that covers the whole primary monitor and has no frame: a full-screen game,
// video or presentation.
[[nodiscard]] bool IsFullScreenWindow(HWND window);

// Windows Vista or later (major version above 5); asked once, then remembered.
[[nodiscard]] bool IsVistaOrLater();

} // namespace utils
