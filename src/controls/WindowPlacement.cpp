/*
 * Saves a window's placement and restores it later so that the window comes back where it can be
 * seen. The topmost state travels in a private bit of the flags, which SaveWindowPlacement sets
 * and RestoreWindowPlacement removes before handing the structure to the system. An all-zero
 * structure stands for no saved placement and centres the window instead.
 */
#include "controls/WindowPlacement.h"

#include <algorithm>

#include "controls/TopmostWindow.h"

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

} // namespace

RECT NormalRectOnScreen(HWND window, const RECT& normal) {
    const POINT origin = WorkspaceOrigin(window);
    RECT screen = normal;
    OffsetRect(&screen, origin.x, origin.y);
    // Overlapping a monitor at all is enough to keep the rectangle unchanged, even when part of it
    // is off the screen.
    if (MonitorFromRect(&screen, MONITOR_DEFAULTTONULL) != nullptr) {
        return normal;
    }
    const RECT work = MonitorInfo(MonitorFromRect(&screen, MONITOR_DEFAULTTONEAREST)).rcWork;
    // Limiting the size first keeps the upper bound of each clamp from falling below the lower
    // one, which std::clamp requires. On a work area from 0 to 1920, a window 800 wide at 2500
    // moves to 1120.
    const LONG width = std::min(screen.right - screen.left, work.right - work.left);
    const LONG height = std::min(screen.bottom - screen.top, work.bottom - work.top);
    const LONG x = std::clamp(screen.left, work.left, work.right - width);
    const LONG y = std::clamp(screen.top, work.top, work.bottom - height);
    // The origin is taken off again, because the caller needs the same coordinates it passed in.
    return {x - origin.x, y - origin.y, x - origin.x + width, y - origin.y + height};
}

void RestoreWindowPlacement(HWND window, const WINDOWPLACEMENT& saved) {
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
    WINDOWPLACEMENT placement = saved;
    placement.length = sizeof(placement);
    // Our own bit means nothing to the system.
    placement.flags &= ~kPlacementTopmost;
    placement.rcNormalPosition = NormalRectOnScreen(window, placement.rcNormalPosition);
    SetWindowPlacement(window, &placement);
}

bool SaveWindowPlacement(HWND window, WINDOWPLACEMENT& saved) {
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
    // This replaces the flags the system reported, so only the private bit is stored.
    placement.flags = IsTopmost(window) ? kPlacementTopmost : 0;
    // The caller's structure is written only on success; a failure leaves its earlier contents.
    saved = placement;
    return true;
}

} // namespace controls
