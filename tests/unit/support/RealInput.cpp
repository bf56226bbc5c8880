/*
 * Drives the real cursor and left button through the system's input queue, then pumps messages so
 * that windows of the calling thread can react.
 */
#include "support/RealInput.h"

#include "support/TestWindows.h"

namespace testing_support {

void MouseTo(HWND window, int x, int y) {
    POINT point{x, y};
    ClientToScreen(window, &point);
    SetCursorPos(point.x, point.y);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute input runs from 0 to 65535 across the primary screen: at a width of 1920, x 1919
    // maps to 65535.
    input.mi.dx = MulDiv(point.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    input.mi.dy = MulDiv(point.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
}

void MouseButton(bool down) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof(input));
}

void Settle() {
    for (int i = 0; i < 10; ++i) {
        Sleep(10);
        PumpMessages();
    }
}

COLORREF ScreenPixel(HWND window, int x, int y) {
    // Paints any pending update now, so the pixel isn't stale.
    UpdateWindow(window);
    HDC dc = GetDC(window);
    const COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return pixel;
}

} // namespace testing_support
