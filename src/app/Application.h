#pragma once
#include <windows.h>

namespace app {

// The whole run of the program: the single-instance test, start-up, the
// message loop and the final clean-up. Returns the exit code.
int RunApplication(HINSTANCE instance);

// Runs the message loop until WM_QUIT and returns its exit code. Messages are
// offered to the registered message filters first, with `accelerators`.
int RunMessageLoop(HACCEL accelerators);

} // namespace app
