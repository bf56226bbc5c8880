#pragma once
#include <windows.h>

// The small drawing toolkit that the custom-drawn windows and controls share.
// Colours are COLORREF values; luminance changes are the system's luminance
// adjustment in tenths of a percent, relative to the colour's own luminance.
namespace controls {

// Passed in place of a colour to ask for the default one; never drawn.
constexpr COLORREF DefaultColour = 0x01020304;

// The colour scheme of a button: the face shades c0 to c3 run from light to dark.
struct ButtonColours {
    COLORREF c0 = 0;
    COLORREF c1 = 0;
    COLORREF c2 = 0;
    COLORREF c3 = 0;
    COLORREF outline = 0;
    COLORREF innerFrame = 0;
    COLORREF text = 0;
};

// The colour with its luminance changed by `change` tenths of a percent (negative darkens).
COLORREF ChangeLuminance(COLORREF colour, int change);
// The colour `parts` in 100 of the way from `from` to `to`.
COLORREF Blend(COLORREF from, COLORREF to, int parts);

// True when red + green + blue exceeds 624.
[[nodiscard]] bool IsBrightColour(COLORREF colour);

// The button scheme for a face (DefaultColour: the system button face) in a state. The text and
// outline may be DefaultColour for the system's button-text colour and the state's outline.
ButtonColours ComputeButtonColours(COLORREF face, bool hover, bool checked, bool pushed, bool focused, bool enabled,
                                   COLORREF text, COLORREF outline);

// A line from the first point to the second (not drawn) with the current pen.
void DrawLine(HDC dc, int x1, int y1, int x2, int y2);
// The same with a one-pixel solid pen of the colour.
void DrawColouredLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour);

// A two-colour gradient over the rectangle: top to bottom, or left to right when horizontal.
void FillGradient(const RECT& rect, COLORREF from, COLORREF to, HDC dc, bool horizontal);
// The rectangle cut in two at its middle (truncated: an odd size gives the first half one pixel
// less), between top and bottom, or between left and right when horizontal; each half gets its
// own gradient in the same direction.
void FillTwoPartGradient(const RECT& rect, HDC dc, COLORREF first1, COLORREF first2, COLORREF second1, COLORREF second2,
                         bool horizontal);

// A rounded rectangle (corner ellipse 5 x 5) in a one-pixel pen of the colour, filled with the
// brush currently selected.
void DrawRoundOutline(const RECT& rect, HDC dc, COLORREF colour);
// A one-pixel frame in the colour.
void FrameWithColour(HDC dc, const RECT& rect, COLORREF colour);
// Fills the rectangle with the colour.
void FillSolid(HDC dc, const RECT& rect, COLORREF colour);

// The side of the square an icon is drawn in on this device context: 16 pixels at 96 dots per
// inch, following the context's scale.
int IconSquareSide(HDC dc);

// Draws the icon stretched to a square centred in the rectangle when the rectangle is wider and
// higher than that square (IconSquareSide), otherwise stretched to the rectangle; in the system's
// disabled look when not enabled. Returns the right edge used; a null icon draws nothing and
// returns the rectangle's left edge.
int DrawIconCentred(const RECT& rect, HDC dc, HICON icon, bool enabled);

// Asks for a mouse-leave notification for the window, or cancels the request.
void TrackMouseLeave(bool cancel, HWND window);

} // namespace controls
