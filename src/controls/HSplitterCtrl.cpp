/*
 * Shares the height between two stacked panes by moving the bar between them. Button down fixes
 * the grab point and the limits, mouse moves go through OnDrag, and both dragging and setting a
 * height end in MoveBy, which trims the step to the pane minimums, places the three windows and
 * tells the parent. Windows are placed in the parent's client coordinates, while the drag state is
 * kept in screen coordinates. Until both panes are bound, messages are left unhandled.
 */
#include "controls/HSplitterCtrl.h"

#include <windowsx.h>

namespace controls {
namespace {

int HeightOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect.bottom - rect.top;
}

RECT ScreenRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

} // namespace

// The null source window stands for the screen, and the RECT is converted as its two corner
// points. SetWindowPos and MoveWindow need parent client coordinates for a child window.
RECT HSplitterCtrl::RectInParent(HWND window) const {
    RECT rect = ScreenRect(window);
    MapWindowPoints(nullptr, GetParent(Handle()), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void HSplitterCtrl::SetPanes(HWND upper, HWND lower) {
    upper_ = upper;
    lower_ = lower;
    if (upper_ == nullptr || lower_ == nullptr) {
        return;
    }
    const RECT above = RectInParent(upper_);
    const RECT below = RectInParent(lower_);
    MoveWindow(Handle(), above.left, above.bottom, above.right - above.left, below.top - above.bottom, TRUE);
    // The half counts the bar too: with panes at 0 to 100 and 104 to 204 and no minimums, the
    // lower pane gets 102 and the upper 98.
    SetLowerHeight((below.bottom - above.top) / 2);
}

int HSplitterCtrl::LowerPaneHeight() const {
    return lower_ != nullptr ? HeightOf(lower_) : 0;
}

void HSplitterCtrl::SetLowerHeight(int height) {
    MoveBy(LowerPaneHeight() - height);
}

void HSplitterCtrl::MoveBy(int dy) {
    if (dy == 0 || upper_ == nullptr || lower_ == nullptr) {
        return;
    }
    RECT bar = RectInParent(Handle());
    RECT above = RectInParent(upper_);
    RECT below = RectInParent(lower_);
    if (dy < 0) {
        const int height = above.bottom - above.top;
        // Without this return, a pane already below its minimum would make the trimmed step
        // positive and move the bar the wrong way.
        if (height <= upperMinimum_) {
            return;
        }
        if (height + dy < upperMinimum_) {
            // With an upper pane of 100, a minimum of 80 and dy of -30, the step becomes -20.
            dy = upperMinimum_ - height;
        }
    } else {
        const int height = below.bottom - below.top;
        if (height <= lowerMinimum_) {
            return;
        }
        if (height - dy < lowerMinimum_) {
            dy = height - lowerMinimum_;
        }
    }
    OffsetRect(&bar, 0, dy);
    above.bottom = bar.top;
    below.top = bar.bottom;
    constexpr UINT kFlags = SWP_NOACTIVATE | SWP_NOZORDER;
    InvalidateRect(Handle(), nullptr, TRUE);
    SetWindowPos(Handle(), nullptr, bar.left, bar.top, 0, 0, kFlags | SWP_NOSIZE);
    SetWindowPos(upper_, nullptr, 0, 0, above.right - above.left, above.bottom - above.top, kFlags | SWP_NOMOVE);
    SetWindowPos(lower_, nullptr, below.left, below.top, below.right - below.left, below.bottom - below.top, kFlags);
    InvalidateRect(Handle(), nullptr, TRUE);
    SendMessageW(GetParent(Handle()), UWM_SPLITTER_MOVED, reinterpret_cast<WPARAM>(Handle()), 0);
}

// The bar moves under the cursor during a drag, so client coordinates of two mouse messages could
// not be compared.
int HSplitterCtrl::ScreenY(LPARAM lParam) const {
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(Handle(), &point);
    return point.y;
}

void HSplitterCtrl::OnDrag(int y) {
    const int barTop = ScreenRect(Handle()).top;
    if (y < upperLimit_) {
        if (HeightOf(upper_) > upperMinimum_) {
            // Asks for more than fits: a lower pane of 200 gives a step of -2800, which MoveBy
            // trims to the upper minimum.
            SetLowerHeight(3000);
        }
    } else if (y > lowerLimit_) {
        if (LowerPaneHeight() > lowerMinimum_) {
            SetLowerHeight(0);
        }
    } else {
        MoveBy(y - lastY_);
    }
    // The point of the bar that was grabbed: after a stop at a limit the bar
    // follows the cursor again as soon as it comes back, instead of waiting for
    // it to pass the place where the bar stopped following.
    lastY_ += ScreenRect(Handle()).top - barTop;
}

void HSplitterCtrl::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    if (upper_ == nullptr || lower_ == nullptr) {
        return; // not bound yet: a plain static control
    }
    switch (message) {
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            // Claiming the message keeps the default handling from putting back the class cursor
            // between mouse moves.
            result = TRUE;
            handled = true;
        }
        break;
    case WM_MOUSEMOVE:
        if (cursor_ != nullptr) {
            ::SetCursor(cursor_);
        }
        if ((wParam & MK_LBUTTON) != 0 && GetCapture() == Handle()) {
            OnDrag(ScreenY(lParam));
        }
        handled = true;
        break;
    case WM_LBUTTONDOWN: {
        SetCapture(Handle());
        lastY_ = ScreenY(lParam);
        upperLimit_ = ScreenRect(upper_).top + upperMinimum_;
        lowerLimit_ = ScreenRect(lower_).bottom - lowerMinimum_;
        handled = true;
        break;
    }
    case WM_LBUTTONUP:
        if (GetCapture() == Handle()) {
            ReleaseCapture();
        }
        SendMessageW(GetParent(Handle()), UWM_SPLITTER_RELEASED, reinterpret_cast<WPARAM>(Handle()), 0);
        handled = true;
        break;
    case WM_LBUTTONDBLCLK:
        // A double click toggles: a lower pane at its minimum opens to half the height, a taller
        // one shrinks to the minimum.
        if (LowerPaneHeight() <= lowerMinimum_) {
            SetLowerHeight((ScreenRect(lower_).bottom - ScreenRect(upper_).top) / 2);
        } else {
            SetLowerHeight(0);
        }
        handled = true;
        break;
    default:
        break;
    }
}

} // namespace controls
