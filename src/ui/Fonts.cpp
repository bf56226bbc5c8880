#include "ui/Fonts.h"

#include <algorithm>
#include <cwctype>
#include <iterator>

#include "utils/UniqueHandle.h"

namespace ui {
namespace {

utils::UniqueFont dialogFont;
utils::UniqueFont textFont;

int CALLBACK StopAtFirstFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

HFONT CreateSharedFont(const std::wstring& face, int points, BYTE quality) {
    LOGFONTW font{};
    font.lfHeight = FontHeightForPoints(points, ScreenDpi());
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = quality;
    // At most 31 characters go into the zeroed array of 32, so the name stays null-terminated.
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

// White space and control characters, which no face needs glyphs for to be laid out alike.
bool IsNeutral(wchar_t c) {
    return c < L' ' || std::iswspace(c) != 0;
}

} // namespace

int ScreenDpi() {
    const utils::ScopedDC screen(nullptr);
    if (!screen) {
        return USER_DEFAULT_SCREEN_DPI;
    }
    const int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int ScaledToScreen(int pixels) {
    return MulDiv(pixels, ScreenDpi(), USER_DEFAULT_SCREEN_DPI);
}

bool FontFaceExists(const std::wstring& face) {
    // A longer name cannot be asked for; a truncated one could match another face.
    if (face.empty() || face.size() >= LF_FACESIZE) {
        return false;
    }
    const utils::ScopedDC screen(nullptr);
    if (!screen) {
        return false;
    }
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    face.copy(query.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    // The callback returns 0 at the first match, which ends the enumeration; with no match it
    // never runs and `found` stays false.
    EnumFontFamiliesExW(screen.Get(), &query, StopAtFirstFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

std::wstring ChooseTextFontFace(const std::function<bool(const std::wstring&)>& exists) {
    static const wchar_t* const kPreferred[] = {L"Segoe UI", L"Arial Unicode MS", L"Arial Unicode",
                                                L"Lucida Sans Unicode"};
    for (const wchar_t* face : kPreferred) {
        if (exists(face)) {
            return face;
        }
    }
    return L"Tahoma";
}

std::vector<FaceRun> SplitByGlyphs(std::wstring_view text, const std::vector<WORD>& glyphs) {
    std::vector<FaceRun> runs;
    const auto neutral = [&](size_t i) { return IsNeutral(text[i]); };
    const auto lacking = [&](size_t i) { return i < glyphs.size() && glyphs[i] == 0xFFFF && !neutral(i); };
    for (size_t i = 0; i < text.size();) {
        const bool lacks = lacking(i);
        size_t end = i + 1;
        while (end < text.size()) {
            if (neutral(end)) {
                size_t next = end;
                while (next < text.size() && neutral(next)) {
                    ++next;
                }
                // White space stays in a lacking run only when the run goes on after it.
                if (lacks && !(next < text.size() && lacking(next))) {
                    break;
                }
                end = next;
                continue;
            }
            if (lacking(end) != lacks) {
                break;
            }
            ++end;
        }
        runs.push_back({i, end - i, lacks});
        i = end;
    }
    return runs;
}

std::vector<WORD> GlyphsInFace(const std::wstring& face, std::wstring_view text) {
    std::vector<WORD> glyphs(text.size(), 0xFFFF);
    const utils::ScopedDC screen(nullptr);
    const utils::UniqueFont font(CreateSharedFont(face, 8, DEFAULT_QUALITY));
    if (!screen || !font || text.empty()) {
        return glyphs;
    }
    const utils::ScopedSelectObject selected(screen.Get(), font.Get());
    if (GetGlyphIndicesW(screen.Get(), text.data(), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) {
        std::fill(glyphs.begin(), glyphs.end(), static_cast<WORD>(0xFFFF));
    }
    return glyphs;
}

std::wstring ChooseStandInFace(std::wstring_view text,
                               const std::function<bool(const std::wstring&, std::wstring_view)>& hasAll) {
    // Chinese, Japanese and Korean, then the symbols; Windows has the first since Windows 8, and
    // the scripts put the Chinese font in under its name.
    static const wchar_t* const kStandIns[] = {L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimSun",
                                               L"Yu Gothic UI",       L"Malgun Gothic",   L"Arial Unicode MS",
                                               L"Segoe UI Symbol"};
    for (const wchar_t* face : kStandIns) {
        if (hasAll(face, text)) {
            return face;
        }
    }
    return {};
}

std::wstring StandInFace(std::wstring_view text) {
    // Line breaks and the like have no glyph in any face.
    std::wstring drawn;
    std::copy_if(text.begin(), text.end(), std::back_inserter(drawn), [](wchar_t c) { return !IsNeutral(c); });
    return ChooseStandInFace(drawn, [](const std::wstring& face, std::wstring_view characters) {
        const std::vector<WORD> glyphs = GlyphsInFace(face, characters);
        return std::find(glyphs.begin(), glyphs.end(), static_cast<WORD>(0xFFFF)) == glyphs.end();
    });
}

HFONT FontShowing(HFONT own, std::wstring_view text, utils::UniqueFont& standIn) {
    LOGFONTW font{};
    if (own == nullptr || GetObjectW(own, sizeof(font), &font) == 0) {
        return own;
    }
    const std::vector<FaceRun> runs = SplitByGlyphs(text, GlyphsInFace(font.lfFaceName, text));
    if (std::none_of(runs.begin(), runs.end(), [](const FaceRun& run) { return run.lacking; })) {
        return own;
    }
    const std::wstring face = StandInFace(text);
    if (face.empty() || face.size() >= LF_FACESIZE) {
        return own;
    }
    LOGFONTW made{};
    if (!standIn || GetObjectW(standIn.Get(), sizeof(made), &made) == 0 || face != made.lfFaceName) {
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
        face.copy(font.lfFaceName, LF_FACESIZE - 1);
        standIn.Reset(CreateFontIndirectW(&font));
    }
    return standIn ? standIn.Get() : own;
}

int FontHeightForPoints(int points, int dpi) {
    // At 96 dpi, 9 points give 9 * 96 / 72 = 12, so -12; 8 points give 10.67, rounded to -11.
    return -MulDiv(points, dpi, 72);
}

HFONT DialogFont() {
    if (!dialogFont) {
        dialogFont.Reset(CreateSharedFont(L"MS Shell Dlg 2", 8, DEFAULT_QUALITY));
    }
    return dialogFont.Get();
}

HFONT TextFont() {
    if (!textFont) {
        textFont.Reset(CreateSharedFont(ChooseTextFontFace(FontFaceExists), 9, CLEARTYPE_NATURAL_QUALITY));
    }
    return textFont.Get();
}

void DeleteSharedFonts() {
    dialogFont.Reset();
    textFont.Reset();
}

} // namespace ui
