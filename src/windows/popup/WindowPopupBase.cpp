/*
 * Places a popup window on the screen, and shows and hides it according to where the mouse is.
 * CreatePopupWindow must succeed first; ShowAt and ShowBeside then compute a corner that fits the
 * monitor and both end in ShowAtFitted, which starts the hide timer. The first mouse move over the
 * window begins a hover, which stops that timer, and the leave message starts it again. When it
 * fires, OnTimer hides the window if the cursor is far enough away. The flags for hovering, moving
 * and the tracked area link these handlers, which run from ProcessMessage.
 */
#include "windows/popup/WindowPopupBase.h"

#include <algorithm>

#include "controls/Drawing.h"
#include "ui/Fonts.h"

namespace windows {
namespace {

// A leave request is used up once its message arrives, so each hover asks again. A cancel must
// name the same area, client or non-client, as the request it withdraws.
void TrackLeave(HWND window, bool cancel, bool nonClient) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE | (nonClient ? TME_NONCLIENT : 0) | (cancel ? TME_CANCEL : 0);
    track.hwndTrack = window;
    TrackMouseEvent(&track);
}

SIZE WindowSize(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

int WindowPopupBase::SystemDpi() {
    // Read once, at the first call, and kept for the life of the process. The lower bound of 96
    // means that scaling never shrinks a size.
    static const int dpi = std::max(ui::ScreenDpi(), USER_DEFAULT_SCREEN_DPI);
    return dpi;
}

int WindowPopupBase::Scaled(int pixels) {
    // MulDiv rounds to the nearest pixel: 15 at 120 dots per inch is 18.75 and gives 19.
    return MulDiv(pixels, SystemDpi(), USER_DEFAULT_SCREEN_DPI);
}

POINT WindowPopupBase::FitIntoWorkArea(POINT point, SIZE size, const RECT& workArea) {
    if (point.x + size.cx > workArea.right) {
        point.x = workArea.right - size.cx;
    }
    // Tested after the right edge so that the left one wins when the window is too wide: width
    // 1200 at x 100 in a work area from 0 to 1000 goes to -200, then to 0.
    if (point.x < workArea.left) {
        point.x = workArea.left;
    }
    if (point.y + size.cy > workArea.bottom) {
        point.y = workArea.bottom - size.cy;
    }
    if (point.y < workArea.top) {
        point.y = workArea.top;
    }
    return point;
}

POINT WindowPopupBase::PlaceBeside(const RECT& region, SIZE size, const RECT& workArea) {
    const RECT& work = workArea;
    // The region may lie outside the work area, under a taskbar at the top for example: with its
    // bottom at 30 and the work area starting at 40, the window goes to 40.
    const LONG below = std::max(region.bottom, work.top);
    if (below + size.cy <= work.bottom) {
        // The vertical place already fits, so this moves the window only sideways and it cannot
        // slide over the region.
        return FitIntoWorkArea(POINT{region.left, below}, size, work);
    }
    const LONG above = std::min(region.top, work.bottom) - size.cy;
    if (above >= work.top) {
        return FitIntoWorkArea(POINT{region.left, above}, size, work);
    }
    const LONG right = std::max(region.right, work.left);
    if (right + size.cx <= work.right) {
        return FitIntoWorkArea(POINT{right, region.top}, size, work);
    }
    const LONG left = std::min(region.left, work.right) - size.cx;
    if (left >= work.left) {
        return FitIntoWorkArea(POINT{left, region.top}, size, work);
    }
    return FitIntoWorkArea(POINT{region.left, region.bottom}, size, work);
}

bool WindowPopupBase::CreatePopupWindow(HWND owner, DWORD extraExStyle) {
    if (owner == nullptr || !IsWindow(owner)) {
        return false;
    }
    // An existing window is kept as it is; the owner and extra style passed now have no effect.
    if (Exists()) {
        return true;
    }
    ui::WindowClassInfo windowClass;
    windowClass.name = L"WindowPopup";
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS | CS_DROPSHADOW;
    windowClass.background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);

    ui::WindowCreateInfo info;
    info.style = WS_POPUP;
    info.exStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | extraExStyle | (layered_ ? WS_EX_LAYERED : 0);
    info.x = 0;
    info.y = 0;
    info.width = Scaled(200);
    info.height = Scaled(64);
    info.parent = owner;
    // Cleared before Create, whose messages already reach the handlers. WM_DESTROY leaves
    // autoHide_ alone, so a window created again relies on this reset.
    hovered_ = false;
    moving_ = false;
    autoHide_ = false;
    if (!Create(windowClass, info)) {
        return false;
    }
    // A layered window stays invisible until its attributes have been set once.
    if (layered_) {
        SetOpacity(kTranslucent);
    }
    return true;
}

void WindowPopupBase::SetOpacity(BYTE opacity) const {
    SetLayeredWindowAttributes(Handle(), 0, opacity, LWA_ALPHA);
}

void WindowPopupBase::CursorAnchor(POINT& point, bool tight) {
    point = POINT{};
    GetCursorPos(&point);
    const int offset = Scaled(tight ? 15 : 17);
    point.x += offset;
    point.y += offset;
}

void WindowPopupBase::ShowAt(const POINT* point) {
    if (!Exists()) {
        return;
    }
    POINT where{};
    if (point != nullptr) {
        where = *point;
    } else {
        // The normal position is in screen coordinates only because the window has
        // WS_EX_TOOLWINDOW; for other top-level windows it is relative to the work area.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof(placement);
        GetWindowPlacement(Handle(), &placement);
        where = POINT{placement.rcNormalPosition.left, placement.rcNormalPosition.top};
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromPoint(where, MONITOR_DEFAULTTONEAREST), &monitor)) {
        where = FitIntoWorkArea(where, WindowSize(Handle()), monitor.rcWork);
    }
    ShowAtFitted(where);
}

void WindowPopupBase::ShowBeside(const RECT& region) {
    if (!Exists()) {
        return;
    }
    // Used unfitted if the monitor cannot be queried.
    POINT where{region.left, region.bottom};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromRect(&region, MONITOR_DEFAULTTONEAREST), &monitor)) {
        where = PlaceBeside(region, WindowSize(Handle()), monitor.rcWork);
    }
    ShowAtFitted(where);
}

void WindowPopupBase::ShowAtFitted(POINT where) {
    // The size stays as it is, and the callers fitted the position to it, so the window must have
    // its final size before it is shown.
    SetWindowPos(Handle(), HWND_TOPMOST, where.x, where.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetAutoHide(true);
}

void WindowPopupBase::SetAutoHide(bool on) {
    autoHide_ = on;
    if (!Exists()) {
        return;
    }
    KillTimer(Handle(), kHideTimer);
    if (on) {
        SetTimer(Handle(), kHideTimer, kHideDelay, nullptr);
    }
}

void WindowPopupBase::OnMouseMove(UINT message, WPARAM wParam, LPARAM lParam) {
    // While the window is dragged, a move only marks it as hovered; leave tracking resumes at
    // WM_EXITSIZEMOVE.
    if (moving_) {
        hovered_ = true;
        return;
    }
    if (hovered_) {
        return;
    }
    // Set before the message is sent, so that a move handled meanwhile does not begin a second
    // hover.
    hovered_ = true;
    nonClientTracking_ = message == WM_NCMOUSEMOVE;
    SendMessageW(Handle(), UWM_HOVER_BEGIN, wParam, lParam);
    TrackLeave(Handle(), false, nonClientTracking_);
}

void WindowPopupBase::OnMouseLeave() {
    if (hovered_) {
        hovered_ = false;
        TrackLeave(Handle(), true, nonClientTracking_);
    }
    OnHoverEnd();
    // Checked after OnHoverEnd, so an override can still turn auto-hide off there.
    if (autoHide_) {
        SetTimer(Handle(), kHideTimer, kHideDelay, nullptr);
    }
    if (layered_) {
        SetOpacity(kTranslucent);
    }
}

void WindowPopupBase::OnTimer() {
    // The timer repeats, so returning here only puts the decision off until the next tick.
    if (moving_ || hovered_) {
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    RECT area{};
    GetWindowRect(Handle(), &area);
    // At 144 dots per inch the margin of 16 becomes 24 pixels on each side.
    const int margin = Scaled(kHideMargin);
    InflateRect(&area, margin, margin);
    if (!PtInRect(&area, cursor)) {
        KillTimer(Handle(), kHideTimer);
        Hide();
    }
}

void WindowPopupBase::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT&, bool& handled) {
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        // The move itself gets the default processing.
        OnMouseMove(message, wParam, lParam);
        return;
    case UWM_HOVER_BEGIN:
        if (autoHide_) {
            KillTimer(Handle(), kHideTimer);
        }
        if (layered_) {
            SetOpacity(kOpaque);
        }
        OnHoverBegin();
        handled = true;
        return;
    case WM_MOUSELEAVE:
    case WM_NCMOUSELEAVE:
        // A leave of the other area than the one tracked says nothing about the window.
        if ((message == WM_NCMOUSELEAVE) != nonClientTracking_) {
            return;
        }
        OnMouseLeave();
        handled = true;
        return;
    case WM_ENTERSIZEMOVE:
        moving_ = true;
        TrackLeave(Handle(), true, nonClientTracking_);
        return;
    case WM_EXITSIZEMOVE:
        moving_ = false;
        // If the drag ended with the cursor outside, the system posts the leave message at once,
        // which ends the hover and restarts the hide timer.
        TrackLeave(Handle(), false, nonClientTracking_);
        return;
    case WM_TIMER:
        OnTimer();
        handled = true;
        return;
    case WM_DESTROY:
        hovered_ = false;
        moving_ = false;
        KillTimer(Handle(), kHideTimer);
        return;
    default:
        return;
    }
}

} // namespace windows
