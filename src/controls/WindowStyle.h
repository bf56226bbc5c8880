#pragma once
#include <windows.h>

#include <vector>

namespace controls {

// The program's own look over the standard controls, given by subclassing:
// "TWINDOW" (a frame of its own for a captioned dialog, only with the setting
// EnableWindowStyle), "TEDIT" (a flat border with a focus line for edit-like
// controls), "TBUTTON" (drawn push buttons) and "TCOMBOBOX" (a flat border for
// combo boxes), the last two only where the system draws without visual styles.
// Each skin keeps a record in a window property of that name.

// What decides which skins a window gets.
struct StyleChoice {
    bool frame = false;       // the setting EnableWindowStyle
    bool visualStyles = true; // the system draws with visual styles
    bool beforeVista = false; // the system is older than Windows Vista
};

// The choice the running program makes: the setting and the system.
[[nodiscard]] StyleChoice CurrentStyleChoice();

// Styles the window and its controls (children of child dialogs included),
// the frame only when the choice says so; styling twice equals styling once.
// False when the window does not exist.
bool ApplyWindowStyle(HWND window);
bool ApplyWindowStyle(HWND window, const StyleChoice& choice);
// Takes every skin off the window and its controls; false when the window does not exist.
bool RemoveWindowStyle(HWND window);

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
