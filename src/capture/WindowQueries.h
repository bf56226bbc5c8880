#pragma once
#include <windows.h>

#include <string>

namespace capture {

// The innermost visible window under a point of the screen. Unlike the
// system's own lookup it does not stop at a static or disabled control that
// covers the one beneath: among the windows that contain the point, the
// smallest visible one wins.
HWND WindowAtPoint(int x, int y);

// The file name (without the folder) of the executable of the process that
// created the window, "notepad.exe". False, with the name empty, when the
// process cannot be asked (one running with higher rights, for example).
[[nodiscard]] bool ProgramNameOfWindow(HWND window, std::wstring& name);

} // namespace capture
