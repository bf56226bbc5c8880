#include "controls/WindowPlacement.h"

#include <algorithm>
#include <climits>

#include "controls/TopmostWindow.h"
#include "settings/Placement.h"
#include "ui/Fonts.h"

namespace controls {

namespace {

bool IsAllZero(const WINDOWPLACEMENT& placement) {
    const WINDOWPLACEMENT zero{};
    return placement.length == zero.length && placement.flags == zero.flags && placement.showCmd == zero.showCmd &&
           placement.ptMinPosition.x == 0 && placement.ptMinPosition.y == 0 && placement.ptMaxPosition.x == 0 &&
           placement.ptMaxPosition.y == 0 && placement.rcNormalPosition.left == 0 &&
           placement.rcNormalPosition.top == 0 && placement.rcNormalPosition.right == 0 &&
           placement.rcNormalPosition.bottom == 0;
}

MONITORINFO MonitorInfo(HMONITOR monitor) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(monitor, &info);
    return info;
}

void CentreOnWorkArea(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const RECT work = MonitorInfo(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST)).rcWork;
    const LONG width = rect.right - rect.left;
    const LONG height = rect.bottom - rect.top;
    // On a work area from 0 to 1920, a window 800 wide gets x = (1920 - 800) / 2 = 560.
    const LONG x = work.left + ((work.right - work.left) - width) / 2;
    const LONG y = work.top + ((work.bottom - work.top) - height) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A normal rectangle is in workspace coordinates (relative to the primary
// monitor's work area) except for tool windows, whose rectangle is on the screen.
POINT WorkspaceOrigin(HWND window) {
    if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0) {
        return {0, 0};
    }
    const MONITORINFO primary = MonitorInfo(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
    return {primary.rcWork.left - primary.rcMonitor.left, primary.rcWork.top - primary.rcMonitor.top};
}

LONG ToLong(long long value) {
    return static_cast<LONG>(std::clamp<long long>(value, LONG_MIN, LONG_MAX));
}

// Whether the screen point lies in the work area of a monitor.
bool InAnyWorkArea(long long x, long long y) {
    if (x < LONG_MIN || x > LONG_MAX || y < LONG_MIN || y > LONG_MAX) {
        return false;
    }
    const POINT point{static_cast<LONG>(x), static_cast<LONG>(y)};
    const HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONULL);
    if (monitor == nullptr) {
        return false;
    }
    const RECT work = MonitorInfo(monitor).rcWork;
    return PtInRect(&work, point) != FALSE;
}

// The smallest size the window may be given, as the system asks it.
SIZE SmallestSize(HWND window) {
    MINMAXINFO limits{};
    limits.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    limits.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    return {limits.ptMinTrackSize.x, limits.ptMinTrackSize.y};
}

} // namespace

RECT NormalRectOnScreen(HWND window, const RECT& normal) {
    // A damaged or hand-made file may hold any 32-bit values: the sums are made in 64 bits.
    const POINT origin = WorkspaceOrigin(window);
    const long long left = static_cast<long long>(normal.left) + origin.x;
    const long long top = static_cast<long long>(normal.top) + origin.y;
    long long width = static_cast<long long>(normal.right) - normal.left;
    long long height = static_cast<long long>(normal.bottom) - normal.top;
    if (width <= 0 || height <= 0) {
        // No size to speak of: the window keeps the one it has.
        RECT current{};
        GetWindowRect(window, &current);
        width = std::max<long long>(current.right - current.left, 1);
        height = std::max<long long>(current.bottom - current.top, 1);
    }
    // The system would make a smaller window larger, and push it off the screen again.
    const SIZE smallest = SmallestSize(window);
    width = std::max<long long>(width, smallest.cx);
    height = std::max<long long>(height, smallest.cy);
    const long long right = left + width;
    const long long bottom = top + height;
    if (InAnyWorkArea(left, top) && InAnyWorkArea(right - 1, top) && InAnyWorkArea(left, bottom - 1) &&
        InAnyWorkArea(right - 1, bottom - 1)) {
        return normal;
    }
    // Partly or wholly off the screen: wholly into the work area of the monitor nearest its centre.
    const POINT centre{ToLong(left + width / 2), ToLong(top + height / 2)};
    const RECT work = MonitorInfo(MonitorFromPoint(centre, MONITOR_DEFAULTTONEAREST)).rcWork;
    const LONG fittedWidth = static_cast<LONG>(std::min<long long>(width, work.right - work.left));
    const LONG fittedHeight = static_cast<LONG>(std::min<long long>(height, work.bottom - work.top));
    const LONG x = ToLong(std::clamp<long long>(left, work.left, work.right - fittedWidth));
    const LONG y = ToLong(std::clamp<long long>(top, work.top, work.bottom - fittedHeight));
    return {x - origin.x, y - origin.y, x - origin.x + fittedWidth, y - origin.y + fittedHeight};
}

void RestoreWindowPlacement(HWND window, const WINDOWPLACEMENT& saved, int savedDpi) {
    if (window == nullptr) {
        return;
    }
    if (IsAllZero(saved)) {
        CentreOnWorkArea(window);
        return;
    }
    if ((saved.flags & kPlacementTopmost) != 0) {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    WINDOWPLACEMENT placement = settings::PlacementAtDpi(saved, savedDpi, ui::ScreenDpi());
    placement.length = sizeof(placement);
    // Our own bit means nothing to the system.
    placement.flags &= ~kPlacementTopmost;
    placement.rcNormalPosition = NormalRectOnScreen(window, placement.rcNormalPosition);
    // The minimised and maximised positions of a damaged file: the system chooses instead.
    for (POINT* position : {&placement.ptMinPosition, &placement.ptMaxPosition}) {
        if (!InAnyWorkArea(position->x, position->y)) {
            *position = {-1, -1};
        }
    }
    SetWindowPlacement(window, &placement);
}

bool SaveWindowPlacement(HWND window, WINDOWPLACEMENT& saved, int& dpi) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (window == nullptr || !GetWindowPlacement(window, &placement)) {
        return false;
    }
    if (placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE ||
        placement.showCmd == SW_SHOWMINNOACTIVE || IsIconic(window)) {
        // Reopening minimised would leave the window out of sight.
        placement.showCmd = SW_SHOWNORMAL;
    }
    placement.flags = IsTopmost(window) ? kPlacementTopmost : 0;
    saved = placement;
    dpi = ui::ScreenDpi();
    return true;
}

} // namespace controls
