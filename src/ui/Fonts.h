#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/UniqueHandle.h"

namespace ui {

// True when the screen knows a font family of this face (any character set).
[[nodiscard]] bool FontFaceExists(const std::wstring& face);

// The face of the text font: the first preferred face for which `exists` is true,
// otherwise "Tahoma", which is used even when it is missing.
std::wstring ChooseTextFontFace(const std::function<bool(const std::wstring&)>& exists);

// A stretch of text, by its first character and its length, and whether the face it was split for
// lacks its characters.
struct FaceRun {
    size_t start = 0;
    size_t length = 0;
    bool lacking = false;
};

// Splits text by the glyph indices GetGlyphIndicesW gives it with GGI_MARK_NONEXISTING_GLYPHS
// (0xFFFF for a character the face lacks) into runs the face shows and runs it lacks. White space
// and control characters, which every face shows, join a lacking run only between two of its
// characters.
std::vector<FaceRun> SplitByGlyphs(std::wstring_view text, const std::vector<WORD>& glyphs);

// The glyph indices of text in a face, as GetGlyphIndicesW marks them, without Wine's or Windows'
// font links: what a rich edit draws under Wine, which links no fonts.
std::vector<WORD> GlyphsInFace(const std::wstring& face, std::wstring_view text);

// The face to show text in that another face lacks: the first of the faces that stand in for the
// scripts Tahoma and Segoe UI lack (Chinese first) for which `hasAll` is true; empty when none is.
std::wstring ChooseStandInFace(std::wstring_view text,
                               const std::function<bool(const std::wstring&, std::wstring_view)>& hasAll);
// ChooseStandInFace with the system's fonts, measured by GlyphsInFace.
std::wstring StandInFace(std::wstring_view text);

// The font to show text in a control that draws only its font's glyphs (a plain edit under Wine, which
// links no fonts): `own` when its face has every character, else a font like it in StandInFace's face,
// made in `standIn` (kept there while the face stays the same), or `own` when no face has them all.
HFONT FontShowing(HFONT own, std::wstring_view text, utils::UniqueFont& standIn);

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
