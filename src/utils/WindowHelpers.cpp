/*
 * Wraps window queries and z-order changes, along with a cached Windows version test.
 */
#include "utils/WindowHelpers.h"

#include <versionhelpers.h>

#include <iterator>

namespace utils {

HWND FocusedWindow() {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    // Thread 0 means the foreground thread, so the focus is found even when it belongs to another
    // program.
    if (!GetGUIThreadInfo(0, &info)) {
        return nullptr;
    }
    return info.hwndFocus;
}

bool WindowClassName(HWND window, std::wstring& name) {
    // Window class names have at most 256 characters, so none is cut short here.
    wchar_t buffer[261];
    const int length = GetClassNameW(window, buffer, static_cast<int>(std::size(buffer)));
    name.assign(buffer, length > 0 ? static_cast<size_t>(length) : 0);
    return !name.empty();
}

bool IsTopmost(HWND window) {
    return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool SetTopmost(HWND window, bool on) {
    return SetWindowPos(window, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                        SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED) != FALSE;
}

void RaiseWindow(HWND window) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER);
}

bool IsFullScreenWindow(HWND window) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) {
        return false;
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // Only a window on the primary monitor can count as full screen.
    if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor) ||
        !(monitor.dwFlags & MONITORINFOF_PRIMARY)) {
        return false;
    }
    RECT covered;
    // Only the overlap has to equal the monitor, so a window that reaches past its edges still
    // passes: -8 to 1928 on a monitor 1920 wide overlaps from 0 to 1920.
    if (!IntersectRect(&covered, &rect, &monitor.rcMonitor) || !EqualRect(&covered, &monitor.rcMonitor)) {
        return false;
    }
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    // WS_DLGFRAME is part of WS_CAPTION, so a window with a title bar is ruled out even when it
    // covers the monitor.
    return !(style & (WS_DLGFRAME | WS_THICKFRAME)) && !(exStyle & (WS_EX_WINDOWEDGE | WS_EX_TOOLWINDOW));
}

bool IsVistaOrLater() {
    static const bool answer = IsWindowsVistaOrGreater();
    return answer;
}

} // namespace utils
