#include "controls/Drawing.h"

#include <shlwapi.h>

#include "utils/UniqueHandle.h"

namespace controls {
namespace {

// A one-pixel solid pen selected for the object's lifetime.
class ScopedPen {
public:
    ScopedPen(HDC dc, COLORREF colour) : pen_(CreatePen(PS_SOLID, 1, colour)), selected_(dc, pen_.Get()) {}

private:
    utils::UniquePen pen_;
    // After the pen, so that the previous one is back before the pen is deleted.
    utils::ScopedSelectObject selected_;
};

COLOR16 Channel(BYTE value) {
    // TRIVERTEX channels have 16 bits, so the byte goes into the high half: 255 becomes 65280.
    return static_cast<COLOR16>(value << 8);
}

} // namespace

COLORREF Blend(COLORREF from, COLORREF to, int parts) {
    const auto mix = [parts](int a, int b) { return a + (b - a) * parts / 100; };
    return RGB(mix(GetRValue(from), GetRValue(to)), mix(GetGValue(from), GetGValue(to)),
               mix(GetBValue(from), GetBValue(to)));
}

COLORREF ChangeLuminance(COLORREF colour, int change) {
    // The system's own adjustment (ColorAdjustLuma) changes nothing under Wine:
    // the same rule, relative to the colour's luminance, on the system's HLS scale.
    if (change == 0) {
        return colour;
    }
    constexpr int kMaximum = 240;
    WORD hue = 0;
    WORD luminance = 0;
    WORD saturation = 0;
    ColorRGBToHLS(colour, &hue, &luminance, &saturation);
    // The change is in thousandths of the distance left to white or black. From luminance 120,
    // +400 gives 120 + 120 * 400 / 1000 = 168, and -200 gives 120 - 24 = 96.
    int adjusted = luminance;
    if (change > 0) {
        adjusted += (kMaximum - adjusted) * change / 1000;
    } else {
        adjusted += adjusted * change / 1000;
    }
    adjusted = adjusted < 0 ? 0 : adjusted > kMaximum ? kMaximum : adjusted;
    return ColorHLSToRGB(hue, static_cast<WORD>(adjusted), saturation);
}

bool IsBrightColour(COLORREF colour) {
    // The sum can reach 765. A grey of 208 sums to exactly 624 and is not bright; 209 gives 627
    // and is.
    return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) > 624;
}

ButtonColours ComputeButtonColours(COLORREF face, bool hover, bool checked, bool pushed, bool focused, bool enabled,
                                   COLORREF text, COLORREF outline) {
    if (face == DefaultColour) {
        face = GetSysColor(COLOR_BTNFACE);
    }
    if (hover && !checked) {
        // A bright face has little room to get lighter, so hovering darkens it instead.
        face = ChangeLuminance(face, IsBrightColour(face) ? -200 : 400);
    }
    // Checked takes precedence over pushed. The four colours get steadily darker: changes of 0,
    // -16, -78 and -142 at rest, and -200, -216, -278 and -342 when checked.
    const int n = checked ? -200 : pushed ? -50 : 0;
    ButtonColours colours;
    colours.c0 = ChangeLuminance(face, n);
    colours.c1 = ChangeLuminance(face, n - 16);
    colours.c2 = ChangeLuminance(face, n - 78);
    colours.c3 = ChangeLuminance(face, n - 142);
    // A disabled button ignores the caller's text and outline colours.
    if (!enabled) {
        colours.text = GetSysColor(COLOR_GRAYTEXT);
        colours.outline = ChangeLuminance(colours.text, 400);
        colours.innerFrame = RGB(252, 252, 252);
        return colours;
    }
    if (outline != DefaultColour) {
        colours.outline = outline;
    } else {
        colours.outline = hover || focused ? RGB(60, 127, 177) : GetSysColor(COLOR_GRAYTEXT);
    }
    colours.innerFrame = focused && !hover ? RGB(214, 214, 239) : RGB(240, 240, 240);
    if (pushed) {
        colours.innerFrame = ChangeLuminance(colours.innerFrame, -250);
    }
    colours.text = text != DefaultColour ? text : GetSysColor(COLOR_BTNTEXT);
    return colours;
}

void DrawLine(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    // LineTo leaves out the end point, so the pixel at x2, y2 is not drawn.
    LineTo(dc, x2, y2);
}

void DrawColouredLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour) {
    ScopedPen pen(dc, colour);
    DrawLine(dc, x1, y1, x2, y2);
}

void FillGradient(const RECT& rect, COLORREF from, COLORREF to, HDC dc, bool horizontal) {
    TRIVERTEX vertices[2]{};
    vertices[0].x = rect.left;
    vertices[0].y = rect.top;
    vertices[0].Red = Channel(GetRValue(from));
    vertices[0].Green = Channel(GetGValue(from));
    vertices[0].Blue = Channel(GetBValue(from));
    vertices[1].x = rect.right;
    vertices[1].y = rect.bottom;
    vertices[1].Red = Channel(GetRValue(to));
    vertices[1].Green = Channel(GetGValue(to));
    vertices[1].Blue = Channel(GetBValue(to));
    // Indices into vertices: the upper-left corner, then the lower-right one.
    GRADIENT_RECT gradient{0, 1};
    GradientFill(dc, vertices, 2, &gradient, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

void FillTwoPartGradient(const RECT& rect, HDC dc, COLORREF first1, COLORREF first2, COLORREF second1, COLORREF second2,
                         bool horizontal) {
    RECT first = rect;
    RECT second = rect;
    if (horizontal) {
        first.right = second.left = rect.left + (rect.right - rect.left) / 2;
    } else {
        // Both halves share this edge, so no row is missed or painted twice: a height of 21 splits
        // into 10 and 11.
        first.bottom = second.top = rect.top + (rect.bottom - rect.top) / 2;
    }
    FillGradient(first, first1, first2, dc, horizontal);
    FillGradient(second, second1, second2, dc, horizontal);
}

void DrawRoundOutline(const RECT& rect, HDC dc, COLORREF colour) {
    ScopedPen pen(dc, colour);
    // RoundRect also fills the inside with the DC's current brush, so a caller that wants only the
    // outline selects NULL_BRUSH first, as ButtonGroupCtrl::Paint does.
    RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 5, 5);
}

void FrameWithColour(HDC dc, const RECT& rect, COLORREF colour) {
    const utils::UniqueBrush brush(CreateSolidBrush(colour));
    if (brush) {
        FrameRect(dc, &rect, brush.Get());
    }
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
    const COLORREF old = SetBkColor(dc, colour);
    // With no text and ETO_OPAQUE, this fills the rectangle with the background colour and needs
    // no brush.
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
    SetBkColor(dc, old);
}

int IconSquareSide(HDC dc) {
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    // Scales up but never below 16: 144 dpi gives 24, and 96 dpi or less gives 16.
    return dpi > USER_DEFAULT_SCREEN_DPI ? MulDiv(16, dpi, USER_DEFAULT_SCREEN_DPI) : 16;
}

int DrawIconCentred(const RECT& rect, HDC dc, HICON icon, bool enabled) {
    if (icon == nullptr) {
        return rect.left;
    }
    RECT square = rect;
    const int side = IconSquareSide(dc);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    if (width > side && height > side) {
        square.left = rect.left + (width - side) / 2;
        square.top = rect.top + (height - side) / 2;
        square.right = square.left + side;
        square.bottom = square.top + side;
    }
    const int w = square.right - square.left;
    const int h = square.bottom - square.top;
    if (enabled) {
        DrawIconEx(dc, square.left, square.top, icon, w, h, 0, nullptr, DI_NORMAL);
    } else {
        // The disabled look draws an icon at its own size: give it one of the square's.
        const utils::UniqueIcon sized(static_cast<HICON>(CopyImage(icon, IMAGE_ICON, w, h, 0)));
        DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(sized ? sized.Get() : icon), 0, square.left,
                   square.top, w, h, DST_ICON | DSS_DISABLED);
    }
    return square.right;
}

void TrackMouseLeave(bool cancel, HWND window) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    // TME_CANCEL together with TME_LEAVE withdraws an earlier request for the same window.
    track.dwFlags = TME_LEAVE | (cancel ? TME_CANCEL : 0);
    track.hwndTrack = window;
    TrackMouseEvent(&track);
}

} // namespace controls
