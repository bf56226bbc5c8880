#pragma once
#include <windows.h>

#include <functional>
#include <string>

namespace ui {

// True when the screen knows a font family of this face (any character set).
[[nodiscard]] bool FontFaceExists(const std::wstring& face);

// The face of the text font: the first preferred face for which `exists` is true,
// otherwise "Tahoma", which is used even when it is missing.
std::wstring ChooseTextFontFace(const std::function<bool(const std::wstring&)>& exists);

// The screen's dots per inch (96 when the system cannot say).
int ScreenDpi();
// A length given at 96 dots per inch, at the screen's.
int ScaledToScreen(int pixels);

// The LOGFONT height of a point size at a number of dots per inch: minus the rounded
// pixel height, so that it means the character height.
int FontHeightForPoints(int points, int dpi);

// The shared fonts, created on first use on the user-interface thread and kept until
// DeleteSharedFonts at the end of the run. Callers never delete them.
// "MS Shell Dlg 2", 8 points.
HFONT DialogFont();
// 9 points in a face that can show any script, ClearType natural quality.
HFONT TextFont();
void DeleteSharedFonts();

} // namespace ui
