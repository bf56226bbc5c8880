#pragma once
#include <windows.h>

#include <vector>

namespace controls {

// "TWINDOW": a frame of the program's own for a captioned window (caption,
// outline, caption buttons drawn as pixel glyphs that follow the mouse), given
// by subclassing, with a window region that cuts the top corners. Its record
// lives in a window property of that name.

// Puts the frame on the window, in place of one it already has; false when it cannot be attached.
[[nodiscard]] bool AttachWindowFrame(HWND window);
// Takes the frame and its region off the window; nothing happens when it has none.
void DetachWindowFrame(HWND window);

// The outline of the frame's window region for a window of that size: the top
// corners cut, the bottom ones square.
[[nodiscard]] std::vector<POINT> FrameRegionPoints(int width, int height);

// Draws the styled frame of the window (caption, outline, buttons in their
// present look) into dc in window coordinates; false when the window has no frame skin.
bool DrawWindowFrame(HWND window, HDC dc);

// The caption buttons of a styled frame, in window coordinates (sizes at 96 dots
// per inch, scaled); empty when the window has none of that kind. The glyphs are
// centred in them, each glyph pixel a square of whole pixels.
enum class CaptionButton { Close, Maximise, Minimise };
[[nodiscard]] RECT CaptionButtonRect(HWND window, CaptionButton button);

} // namespace controls
