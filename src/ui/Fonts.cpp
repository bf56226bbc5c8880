/*
 * Works out pixel heights from point sizes at the screen's resolution and keeps two GDI fonts in
 * file-level owners. DialogFont and TextFont create their font on the first call and return the
 * same handle afterwards; the text font first probes installed faces by passing FontFaceExists to
 * ChooseTextFontFace. DeleteSharedFonts empties both owners, so handles given out before it must
 * no longer be in use, and a later call would create the font anew.
 */
#include "ui/Fonts.h"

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
