/*
 * Paints a system button as a plain coloured face with a centred icon. Mouse messages only update
 * the hover and press flags and invalidate the window; the next WM_PAINT turns the flags into a
 * face colour through PaintedFace. The icon is held by the button itself and fetched again for
 * each painting.
 */
#include "controls/IconButtonCtrl.h"

namespace controls {

bool IconButtonCtrl::Create(HWND parent, const RECT& rect) {
    ui::WindowClassInfo windowClass;
    windowClass.name = L"IconButtonCtrl";
    windowClass.baseClass = L"BUTTON";
    ui::WindowCreateInfo info;
    info.style = WS_CHILD | WS_VISIBLE | BS_ICON;
    info.x = rect.left;
    info.y = rect.top;
    info.width = rect.right - rect.left;
    info.height = rect.bottom - rect.top;
    info.parent = parent;
    return ui::WindowImpl::Create(windowClass, info);
}

void IconButtonCtrl::SetIcon(HICON icon) {
    SendMessageW(Handle(), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
    Redraw();
}

COLORREF IconButtonCtrl::PaintedFace(COLORREF face, bool hovered, bool pressed) {
    if (face == DefaultColour) {
        face = GetSysColor(COLOR_BTNFACE);
    }
    // Pressed wins over hovered. A face of 208, 208, 208 sums to 624 and is not bright, so
    // hovering lightens it by 20 percent; 209, 209, 209 is bright and darkens by 20, or by 40 when
    // pressed.
    const bool bright = IsBrightColour(face);
    if (pressed) {
        return ChangeLuminance(face, bright ? -400 : -200);
    }
    if (hovered) {
        return ChangeLuminance(face, bright ? -200 : 200);
    }
    return face;
}

void IconButtonCtrl::Redraw() const {
    InvalidateRect(Handle(), nullptr, FALSE);
}

void IconButtonCtrl::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Handle(), &paint);
        if (dc != nullptr) {
            Paint(dc);
        }
        EndPaint(Handle(), &paint);
        handled = true;
        break;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, because Paint fills the whole client area; erasing
        // first would flicker.
        result = 1;
        handled = true;
        break;
    case WM_MOUSEMOVE:
        if (!hovered_) {
            hovered_ = true;
            Redraw();
            // The system drops a leave request once it has fired, so each new entry of the mouse
            // asks again.
            TrackMouseLeave(false, Handle());
        }
        handled = true;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // the second press of a quick pair: a press all the same
        // Not marked as handled, so the system button still sees the press and release and
        // produces the click.
        pressed_ = true;
        Redraw();
        break;
    case WM_LBUTTONUP:
        pressed_ = false;
        Redraw();
        break;
    case WM_MOUSELEAVE:
        hovered_ = false;
        pressed_ = false;
        Redraw();
        TrackMouseLeave(true, Handle());
        handled = true;
        break;
    default:
        break;
    }
}

void IconButtonCtrl::Paint(HDC dc) const {
    RECT client{};
    GetClientRect(Handle(), &client);
    FillSolid(dc, client, PaintedFace(face_, hovered_, pressed_));
    auto icon = reinterpret_cast<HICON>(SendMessageW(Handle(), BM_GETIMAGE, IMAGE_ICON, 0));
    DrawIconCentred(client, dc, icon, IsWindowEnabled(Handle()) != FALSE);
}

} // namespace controls
