/*
 * Paints a static control as a title strip: the button face, a one-pixel shaded line along the
 * bottom and the control's own text on top. ProcessMessage takes over text changes, erasing and
 * painting, so the system's static drawing is not used for these. Paint covers the whole client
 * area on each pass and reads the window's style afresh, letting TextFormat turn it into DrawText
 * flags.
 */
#include "controls/StaticCtrl.h"

#include <string>

#include "controls/Drawing.h"
#include "ui/Fonts.h"

namespace controls {

UINT StaticCtrl::TextFormat(DWORD style) {
    // The alignment types are values of one masked field, not separate bits, so they are compared
    // whole; testing SS_CENTER as a bit would also match other types.
    const DWORD type = style & SS_TYPEMASK;
    UINT format = 0;
    if (type == SS_CENTER) {
        format |= DT_CENTER;
    } else if (type == SS_RIGHT) {
        format |= DT_RIGHT;
    }
    if ((style & SS_NOPREFIX) != 0) {
        format |= DT_NOPREFIX;
    }
    const DWORD ellipsis = style & SS_ELLIPSISMASK;
    if (ellipsis == SS_PATHELLIPSIS) {
        format |= DT_PATH_ELLIPSIS;
    } else if (ellipsis == SS_ENDELLIPSIS) {
        format |= DT_END_ELLIPSIS;
    }
    if (type == SS_SIMPLE) {
        format |= DT_SINGLELINE;
    }
    format |= DT_VCENTER;
    if (type != SS_LEFTNOWORDWRAP) {
        format |= DT_WORDBREAK;
    }
    return format;
}

void StaticCtrl::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_SETTEXT:
        // The static's own procedure would paint the new text at once, over ours.
        result = DefWindowProcW(Handle(), message, wParam, lParam);
        InvalidateRect(Handle(), nullptr, FALSE);
        handled = true;
        break;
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
        result = 1;
        handled = true;
        break;
    default:
        break;
    }
}

void StaticCtrl::Paint(HDC dc) const {
    RECT client{};
    GetClientRect(Handle(), &client);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    FillSolid(dc, client, face);
    // The line is drawn ahead of the empty-text return, so a title without text still shows it.
    RECT strip = client;
    strip.top = client.bottom - 1;
    FillGradient(strip, ChangeLuminance(face, -300), ChangeLuminance(face, -100), dc, true);

    const int length = GetWindowTextLengthW(Handle());
    if (length <= 0) {
        return;
    }
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // The reported length can exceed the real one, so the string is cut to what was copied.
    text.resize(static_cast<size_t>(GetWindowTextW(Handle(), text.data(), length + 1)));

    HGDIOBJ oldFont = SelectObject(dc, ui::TextFont());
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    RECT area = client;
    // The indent follows the display's scale, as the font does.
    area.left += MulDiv(4, GetDeviceCaps(dc, LOGPIXELSX), USER_DEFAULT_SCREEN_DPI);
    const UINT format = TextFormat(static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE)));
    if ((format & DT_SINGLELINE) == 0) {
        // DrawText centres only single lines: centre the wrapped block by measuring it.
        RECT measured = area;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
                  (format & ~(DT_VCENTER | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS)) | DT_CALCRECT);
        // With an area 40 high and text measuring 26, spare is 14 and the block moves down 7; text
        // taller than the area starts at its top.
        const int spare = (area.bottom - area.top) - (measured.bottom - measured.top);
        if (spare > 0) {
            area.top += spare / 2;
        }
    }
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

} // namespace controls
