#pragma once
// Real mouse input for control tests: the system turns it into the messages the
// control sees, as it does for a user. The tests that use it run alone.
#include <windows.h>

namespace testing_support {

// Moves the cursor to (x, y) in the window's client coordinates.
void MouseTo(HWND window, int x, int y);
// Presses or releases the left button where the cursor is.
void MouseButton(bool down);

// Lets the input arrive and be handled (and the paints that follow).
void Settle();

// Settles until the condition holds, for at most two seconds (a mouse leave
// is noticed on the system's own timer).
template <typename Condition> bool SettleUntil(Condition condition) {
    for (int i = 0; i < 100 && !condition(); ++i) {
        Settle();
    }
    return condition();
}

// The pixel at (x, y) of the window's client area on the screen, after it painted.
COLORREF ScreenPixel(HWND window, int x, int y);

} // namespace testing_support
