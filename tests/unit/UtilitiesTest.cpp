/*
 * Exercises the ui and utils helpers and the resources linked into the test program, with
 * GoogleTest, on a live Windows or Wine desktop. Small helpers create hidden windows and child
 * controls and read rectangles, fonts, pixels and menu items back through Win32, so a test
 * compares a helper's claim with what the system itself reports. The shared fonts and flag image
 * lists are process-wide state: tests that delete them ask for them again afterwards, and handles
 * fetched before the deletion must not be used any more. Resources are read from the running
 * executable, so the string table, menus, accelerators and version block must be linked into it.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "resource.h"
#include "ui/ControlHelpers.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "utils/Shell.h"
#include "utils/TextConversion.h"
#include "utils/TextFormat.h"
#include "utils/WindowHelpers.h"

namespace {

// A plain top-level window of a class registered here; destroyed with the object.
// Tests keep windows hidden where they can: without a window manager, Wine waits two
// seconds for each visible top-level window to be withdrawn when it goes.
class TestWindow {
public:
    // The rectangle holds edges, not a size: the default 100, 100, 400, 300 gives a window 300
    // wide and 200 high. If creation fails, get() returns null, which most tests assert against
    // before going on.
    explicit TestWindow(DWORD style, DWORD exStyle = 0, RECT rect = {100, 100, 400, 300}) {
        // A function-local static is initialised once, so the class is registered by the first
        // window and later ones reuse its name.
        static const wchar_t* const kClass = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"Linguarist_UtilitiesTestWindow";
            RegisterClassW(&wc);
            // The name is a string literal, so the pointer outlives the local WNDCLASSW.
            return wc.lpszClassName;
        }();
        window_ = CreateWindowExW(exStyle, kClass, L"test", style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    // Destroying the window takes its child controls with it, which is why nothing made by
    // CreateChild is destroyed separately. DestroyWindow works only on the thread that created the
    // window.
    ~TestWindow() {
        if (window_) {
            DestroyWindow(window_);
        }
    }
    // A copy would hold the same handle and destroy the window a second time.
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND get() const { return window_; }

private:
    HWND window_ = nullptr;
};

// For a child window the menu parameter carries the control id; the int is widened to pointer size
// before it becomes an HMENU. WS_VISIBLE shows nothing on screen while the parent stays hidden.
HWND CreateChild(HWND parent, const wchar_t* className, DWORD style, int id) {
    return CreateWindowExW(0, className, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 200, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

// If the call fails, the rectangle stays all zero.
RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

bool SameRect(const RECT& a, const RECT& b) {
    return EqualRect(&a, &b) != FALSE;
}

// The virtual screen has its origin at the top left of the primary monitor, so the point 0, 0
// finds it. rcMonitor is the whole monitor with the taskbar, unlike rcWork, and that whole area is
// what a full-screen window has to cover.
RECT PrimaryMonitor() {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

// The header of a 32-bit top-down bitmap.
BITMAPINFO TopDown32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory. Rows of 32-bit pixels need no padding,
    // so pixel x, y is found at y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// The pixels of a 32-bit top-down bitmap, as 0xAARRGGBB.
std::vector<uint32_t> BitmapPixels(HBITMAP bitmap, int width, int height) {
    // The bitmap must not be selected into a device context when this is called, as GetDIBits
    // requires. The screen context serves just as a reference for the conversion.
    BITMAPINFO info = TopDown32(width, height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    HDC screen = GetDC(nullptr);
    const int rows = GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // A partial or failed copy comes back as an empty vector, so a caller counting pixels finds
    // none and its expectations fail.
    if (rows != height) {
        pixels.clear();
    }
    return pixels;
}

// GetObjectW returns the number of bytes it stored. A null or deleted font stores none, which
// fails the expectation here and hands back a zeroed description. The fields are those the font
// was requested with, not those of the face the system mapped it to.
LOGFONTW FontOf(HFONT font) {
    LOGFONTW info{};
    EXPECT_EQ(GetObjectW(font, sizeof(info), &info), static_cast<int>(sizeof(info)));
    return info;
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// ---------------------------------------------------------------------------------------

TEST(Fonts, HeightsFollowTheDotsPerInch) {
    // A point is 1/72 inch, and a negative height asks for the character height without internal
    // leading. 8 points at 96 dpi are 10.67 pixels and round up to 11, 8 at 120 are 13.33 and
    // round down to 13, and 9 at 144 are exactly 18.
    EXPECT_EQ(ui::FontHeightForPoints(8, 96), -11);
    EXPECT_EQ(ui::FontHeightForPoints(9, 96), -12);
    EXPECT_EQ(ui::FontHeightForPoints(8, 120), -13);
    EXPECT_EQ(ui::FontHeightForPoints(9, 144), -18);
}

// The shared fonts take their height from the screen, so the fixed numbers below hold at 96 dpi
// alone and the test skips itself at other scales.
TEST(Fonts, SharedFontsAt96Dpi) {
    if (ScreenDpi() != 96) {
        GTEST_SKIP() << "screen is at " << ScreenDpi() << " dpi";
    }
    const LOGFONTW dialog = FontOf(ui::DialogFont());
    EXPECT_EQ(dialog.lfHeight, -11);
    EXPECT_EQ(dialog.lfWeight, FW_NORMAL);
    EXPECT_EQ(dialog.lfCharSet, DEFAULT_CHARSET);
    // This is a logical name that the system maps to a real face when drawing; the font
    // description keeps the name as requested.
    EXPECT_STREQ(dialog.lfFaceName, L"MS Shell Dlg 2");

    const LOGFONTW text = FontOf(ui::TextFont());
    EXPECT_EQ(text.lfHeight, -12);
    EXPECT_EQ(text.lfWeight, FW_NORMAL);
    EXPECT_EQ(text.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(text.lfQuality, CLEARTYPE_NATURAL_QUALITY);
    EXPECT_EQ(std::wstring(text.lfFaceName), ui::ChooseTextFontFace(ui::FontFaceExists));

    // The same objects every time, and new ones after they were deleted at shutdown.
    EXPECT_EQ(ui::DialogFont(), ui::DialogFont());
    // Handles obtained before this call are dead. The new fonts are checked by their height rather
    // than by comparing handles, because the system may give a new font the value of a deleted
    // one.
    ui::DeleteSharedFonts();
    EXPECT_EQ(FontOf(ui::TextFont()).lfHeight, -12);
    EXPECT_EQ(FontOf(ui::DialogFont()).lfHeight, -11);
}

// The cases together fix the order of preference: Segoe UI, Arial Unicode MS, Arial Unicode,
// Lucida Sans Unicode, then Tahoma. Tahoma is the answer even when it is not installed, as the
// empty set shows.
TEST(Fonts, TextFaceIsTheFirstInstalledPreferredFaceOrTahoma) {
    struct Case {
        std::set<std::wstring> installed;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {{}, L"Tahoma"},
        {{L"Arial", L"Verdana", L"segoe ui"}, L"Tahoma"},
        {{L"Lucida Sans Unicode"}, L"Lucida Sans Unicode"},
        {{L"Arial Unicode", L"Lucida Sans Unicode"}, L"Arial Unicode"},
        {{L"Arial Unicode MS", L"Arial Unicode"}, L"Arial Unicode MS"},
        {{L"Lucida Sans Unicode", L"Arial Unicode MS", L"Segoe UI"}, L"Segoe UI"},
    };
    for (const Case& c : cases) {
        // The lookup stands in for ui::FontFaceExists, so the result does not depend on this
        // machine's fonts. It compares exactly, and so "segoe ui" in small letters does not count
        // as Segoe UI.
        const std::wstring face =
            ui::ChooseTextFontFace([&](const std::wstring& name) { return c.installed.count(name) != 0; });
        EXPECT_EQ(face, c.expected);
    }
}

TEST(Fonts, TextSplitsIntoRunsTheFaceShowsAndRunsItLacks) {
    struct Case {
        const wchar_t* text;
        const char* lacking;                       // 'x' for a glyph the face lacks, one per character
        std::vector<std::pair<size_t, bool>> runs; // length, lacking
    };
    // In the fourth row the six characters split after the third: the space between the two
    // Chinese characters joins their run although the face has a glyph for it, while the space
    // before "ab" goes to the Latin run.
    const Case cases[] = {
        {L"", "", {}},
        {L"abc", "...", {{3, false}}},
        {L"ab\x4e2d\x6587", "..xx", {{2, false}, {2, true}}},
        // White space between two lacking characters joins them; before Latin it stays with it.
        {L"\x4e2d \x6587 ab", "x.x...", {{3, true}, {3, false}}},
        {L"a \x4e2d\r\nb", "..x...", {{2, false}, {1, true}, {3, false}}},
        {L" \x4e2d", ".x", {{1, false}, {1, true}}},
        // A line break has no glyph in any face, and lacks none.
        {L"a\r\n", ".xx", {{3, false}}},
    };
    for (const Case& c : cases) {
        // The marks become the glyph indices that SplitByGlyphs takes next to the text. 0xFFFF is
        // the index GDI reports for a missing glyph; 7 is just some other index, meaning that the
        // glyph exists.
        std::vector<WORD> glyphs;
        for (const char* mark = c.lacking; *mark != '\0'; ++mark) {
            glyphs.push_back(*mark == 'x' ? 0xFFFF : 7);
        }
        std::vector<std::pair<size_t, bool>> runs;
        size_t next = 0;
        for (const ui::FaceRun& run : ui::SplitByGlyphs(c.text, glyphs)) {
            // Each run must start where the one before ended, and the last must end at the end of
            // the text. Together the two checks prove that no character is skipped or covered
            // twice, which the lengths alone would not.
            EXPECT_EQ(run.start, next) << testing::PrintToString(std::wstring(c.text));
            next = run.start + run.length;
            runs.emplace_back(run.length, run.lacking);
        }
        EXPECT_EQ(next, std::wstring(c.text).size());
        EXPECT_EQ(runs, c.runs) << testing::PrintToString(std::wstring(c.text));
    }
}

TEST(Fonts, TheFirstStandInThatHasEveryCharacterIsChosen) {
    // Makes a lookup that claims the listed faces have whatever characters are asked for. The set
    // is captured by value because the parameter is gone by the time the lookup runs.
    const auto having = [](std::set<std::wstring> faces) {
        return [faces](const std::wstring& face, std::wstring_view) { return faces.count(face) != 0; };
    };
    EXPECT_EQ(ui::ChooseStandInFace(L"\x4e2d", having({L"SimSun", L"Microsoft YaHei UI"})), L"Microsoft YaHei UI");
    EXPECT_EQ(ui::ChooseStandInFace(L"\x4e2d", having({L"Segoe UI Symbol", L"SimSun"})), L"SimSun");
    EXPECT_EQ(ui::ChooseStandInFace(L"\x4e2d", having({L"Tahoma"})), L"");
    // Asked of this system: the scripts' Chinese font stands in for Tahoma's missing Chinese.
    EXPECT_FALSE(ui::StandInFace(L"\x7b80\x4f53\r\n\x4e2d\x6587").empty());
    EXPECT_NE(ui::GlyphsInFace(L"Tahoma", L"\x7b80")[0], ui::GlyphsInFace(L"Tahoma", L"a")[0]);
    EXPECT_EQ(ui::GlyphsInFace(L"Tahoma", L"\x7b80")[0], 0xFFFF);
}

// A plain edit under Wine draws only its font's glyphs: a text its face lacks gets a font like it in a face
// that has them, and text it has keeps the control's own.
TEST(Fonts, AFontShowingTextItsOwnFaceLacksIsTheSameSizeInAStandIn) {
    LOGFONTW tahoma{};
    tahoma.lfHeight = -11;
    tahoma.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(tahoma.lfFaceName, L"Tahoma");
    const utils::UniqueFont own(CreateFontIndirectW(&tahoma));
    ASSERT_TRUE(own);
    utils::UniqueFont standIn;
    EXPECT_EQ(ui::FontShowing(own.Get(), L"Ctrl+Shift+Q", standIn), own.Get());
    EXPECT_FALSE(standIn);

    const HFONT chinese = ui::FontShowing(own.Get(), L"\x6309\x4e24\x6b21 Ctrl", standIn);
    // Asserted rather than expected, because the rest of the test measures this font and means
    // nothing if it is still Tahoma.
    ASSERT_NE(chinese, own.Get());
    ASSERT_EQ(chinese, standIn.Get());
    LOGFONTW made{};
    ASSERT_NE(GetObjectW(chinese, sizeof(made), &made), 0);
    EXPECT_EQ(made.lfHeight, tahoma.lfHeight);
    const std::wstring text = L"\x6309\x4e24\x6b21";
    const std::vector<WORD> glyphs = ui::GlyphsInFace(made.lfFaceName, text);
    // Counts the characters the chosen face lacks. The cast makes the searched value the same type
    // as the elements.
    EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), static_cast<WORD>(0xFFFF)), 0) << made.lfFaceName;
    // Kept while the face stays the same; Latin text again takes the control's own font.
    EXPECT_EQ(ui::FontShowing(own.Get(), L"\x65e0", standIn), chinese);
    EXPECT_EQ(ui::FontShowing(own.Get(), L"None", standIn), own.Get());
    EXPECT_EQ(ui::FontShowing(nullptr, L"\x65e0", standIn), nullptr);
}

// The last parameter carries a pointer to the caller's string. Returning 0 ends the enumeration,
// so the first face listed is the one kept.
int CALLBACK TakeFirstFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM face) {
    *reinterpret_cast<std::wstring*>(face) = font->lfFaceName;
    return 0;
}

TEST(Fonts, FontFaceExistsAsksTheSystem) {
    // Any face the system lists exists, whatever fonts this machine has.
    std::wstring installed;
    HDC screen = GetDC(nullptr);
    // An empty face name together with DEFAULT_CHARSET asks for the faces of all character sets;
    // another character set here would narrow the list.
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(screen, &all, TakeFirstFace, reinterpret_cast<LPARAM>(&installed), 0);
    ReleaseDC(nullptr, screen);
    ASSERT_FALSE(installed.empty()) << "no fonts at all";
    EXPECT_TRUE(ui::FontFaceExists(installed)) << testing::PrintToString(installed);

    EXPECT_FALSE(ui::FontFaceExists(L"Linguarist No Such Face"));
    EXPECT_FALSE(ui::FontFaceExists(L""));
    // This name has 41 characters, while a LOGFONTW has room for 31 and the terminator. It must be
    // refused as a whole, not cut down to something that might match.
    EXPECT_FALSE(ui::FontFaceExists(L"Tahoma Tahoma Tahoma Tahoma Tahoma Tahoma"));
}

// ---------------------------------------------------------------------------------------

// The strip follows the scale: 16 x 11 up to 143 dots per inch, 24 x 16 from 144 (150%).
TEST(FlagImages, FiftyNineFlagsInLanguageOrderOfTheStripForTheScale) {
    const struct {
        int dpi;
        int width;
        int height;
    } cases[] = {{96, 16, 11}, {120, 16, 11}, {143, 16, 11}, {144, 24, 16}, {192, 24, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        HIMAGELIST flags = ui::FlagImageListForDpi(c.dpi);
        ASSERT_NE(flags, nullptr);
        // Asking again for the same scale must give the same list, not a second copy.
        EXPECT_EQ(ui::FlagImageListForDpi(c.dpi), flags);
        EXPECT_EQ(ImageList_GetImageCount(flags), 60);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(ImageList_GetIconSize(flags, &width, &height));
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);

        // Draw single flags and look inside their rims: a strip cut at the wrong width, in
        // the wrong order or upside down shows other colours here. The points are given
        // in 16 x 11 units.
        const BITMAPINFO info = TopDown32(width, height);
        // The pixels live in memory that belongs to the bitmap, so this pointer is good until the
        // bitmap is deleted, and pixel() must not be called after that.
        void* bits = nullptr;
        HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(target, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, target);
        // Draws one flag over the last and reads one pixel. GDI may queue drawing calls, so the
        // flush has to come before the memory is read. The mask drops the top byte, leaving the
        // colour as 0xRRGGBB.
        auto pixel = [&](int image, int x, int y) {
            ImageList_Draw(flags, image, dc, 0, 0, ILD_NORMAL);
            GdiFlush();
            // Takes the middle of a unit cell and scales it to the strip in use. For x = 2 this is
            // 5 * 16 / 32 = 2 in the small flags and 5 * 24 / 32 = 3 in the large; for y = 5 it is
            // 11 * 11 / 22 = 5 and 11 * 16 / 22 = 8.
            const int px = (2 * x + 1) * width / 32;
            const int py = (2 * y + 1) * height / 22;
            return static_cast<const uint32_t*>(bits)[py * width + px] & 0xFFFFFF;
        };
        // Compares the squared distance in RGB space with 60 squared, so shading and smoothed
        // edges pass. A pixel of 230, 230, 230 is about 43 away from white and counts as white,
        // while the red of these flags is far outside.
        auto isColour = [](uint32_t rgb, int r, int g, int b) {
            const int dr = static_cast<int>((rgb >> 16) & 0xFF) - r;
            const int dg = static_cast<int>((rgb >> 8) & 0xFF) - g;
            const int db = static_cast<int>(rgb & 0xFF) - b;
            return dr * dr + dg * dg + db * db < 60 * 60;
        };
        // These numbers count from 1 and the images from 0, so French is image 20 and German image
        // 22; hence the - 1 in the calls below.
        constexpr int kFrench = 21;
        constexpr int kGerman = 23;
        EXPECT_TRUE(isColour(pixel(kFrench - 1, 2, 5), 0, 56, 168)) << std::hex << pixel(kFrench - 1, 2, 5);
        EXPECT_TRUE(isColour(pixel(kFrench - 1, 8, 5), 255, 255, 255));
        EXPECT_TRUE(isColour(pixel(kFrench - 1, 13, 5), 214, 32, 40));
        EXPECT_TRUE(isColour(pixel(kGerman - 1, 8, 2), 24, 24, 24));
        EXPECT_TRUE(isColour(pixel(kGerman - 1, 8, 5), 214, 32, 40));
        EXPECT_TRUE(isColour(pixel(kGerman - 1, 8, 8), 255, 206, 0)) << std::hex << pixel(kGerman - 1, 8, 8);
        // The order matters: a bitmap cannot be deleted while it is selected into a device
        // context, so the old one goes back first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(target);
    }
    // The screen of these tests is at 96 dots per inch.
    EXPECT_EQ(ui::FlagImageList(), ui::FlagImageListForDpi(96));

    // The lists fetched above are gone after this call; the next request has to build a new one
    // with all its images.
    ui::DestroyFlagImageList();
    HIMAGELIST again = ui::FlagImageList();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(again), 60);
}

TEST(Icons, EveryIconLoadsAt16_32And48WithAlpha) {
    const int ids[] = {IDI_APP,  IDI_APP_MOUSE, IDI_CROSSHAIR,   IDI_CLOSE, IDI_KEYBOARD,   IDI_HISTORY, IDI_NEW,
                       IDI_SWAP, IDI_LISTEN,    IDI_LISTEN_STOP, IDI_COPY,  IDI_ARROW_DOWN, IDI_ARROW_UP};
    for (int id : ids) {
        // A set drops equal handles, so three entries at the end prove that each size got an icon
        // of its own. The icons are shared ones, and that is why they are not destroyed here.
        std::set<HICON> handles;
        for (int size : {16, 32, 48}) {
            HICON icon = ui::LoadIconImage(id, size);
            ASSERT_NE(icon, nullptr) << id << " at " << size;
            handles.insert(icon);
            ICONINFO parts{};
            // GetIconInfo creates copies of the two bitmaps that the caller has to delete, which
            // happens at the end of the loop body.
            ASSERT_TRUE(GetIconInfo(icon, &parts)) << id;
            BITMAP colour{};
            // An icon in black and white has no colour bitmap, and this field is then null.
            ASSERT_NE(parts.hbmColor, nullptr) << id;
            GetObjectW(parts.hbmColor, sizeof(colour), &colour);
            EXPECT_EQ(colour.bmWidth, size) << id;
            EXPECT_EQ(colour.bmHeight, size) << id;
            // A real 32-bit image: some pixels see-through, some opaque.
            const std::vector<uint32_t> pixels = BitmapPixels(parts.hbmColor, size, size);
            // Counts by the alpha byte: 0 is fully transparent, 255 fully opaque. At least one
            // pixel must be clear and at least as many as one row must be opaque, for example 32
            // in the 32-pixel image.
            int clear = 0;
            int opaque = 0;
            for (uint32_t p : pixels) {
                clear += (p >> 24) == 0;
                opaque += (p >> 24) == 255;
            }
            EXPECT_GT(clear, 0) << id << " at " << size;
            EXPECT_GE(opaque, size) << id << " at " << size;
            DeleteObject(parts.hbmColor);
            DeleteObject(parts.hbmMask);
        }
        EXPECT_EQ(handles.size(), 3u) << "one shared icon served for several sizes of " << id;
        EXPECT_EQ(ui::LoadIconImage(id, 16), ui::LoadIconImage(id, 16)) << "not shared: " << id;
    }
    // An id without an icon gives null.
    EXPECT_EQ(ui::LoadIconImage(9999, 16), nullptr);
}

// ---------------------------------------------------------------------------------------

TEST(PercentEncode, EncodesAsAScriptsEncodeUriComponentDoesAndAsRfc3986Asks) {
    struct Case {
        std::wstring text;
        std::wstring component; // encodeURIComponent's
        std::wstring unreserved;
    };
    // The two sets of kept characters differ in the third row: ! * ' ( ) stay as they are in a URI
    // component but are escaped under the stricter set. Other characters are escaped byte by byte
    // from their UTF-8 form, so U+00E9 becomes the bytes C3 A9 and is written %C3%A9.
    const Case cases[] = {
        {L"", L"", L""},
        {L"abcXYZ0189-_.~", L"abcXYZ0189-_.~", L"abcXYZ0189-_.~"},
        {L"!*'()", L"!*'()", L"%21%2A%27%28%29"},
        {L" ;/?:@&=+$,#%", L"%20%3B%2F%3F%3A%40%26%3D%2B%24%2C%23%25", L"%20%3B%2F%3F%3A%40%26%3D%2B%24%2C%23%25"},
        {L"\"<>[]{}|\\^`\r\n", L"%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60%0D%0A", L"%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60%0D%0A"},
        {L"caf\u00e9", L"caf%C3%A9", L"caf%C3%A9"},
        {L"\u65e5\u672c", L"%E6%97%A5%E6%9C%AC", L"%E6%97%A5%E6%9C%AC"},
        // Outside the basic plane: its four UTF-8 bytes (a script engine under Wine refuses it).
        {L"\xD83D\xDE00", L"%F0%9F%98%80", L"%F0%9F%98%80"},
    };
    for (const Case& c : cases) {
        // The old content must be replaced, not appended to; the second call likewise starts with
        // the first one's result in the string.
        std::wstring encoded = L"stale";
        ASSERT_TRUE(utils::PercentEncode(c.text, utils::kUriComponentKeeps, encoded));
        EXPECT_EQ(encoded, c.component);
        ASSERT_TRUE(utils::PercentEncode(c.text, utils::kUnreservedKeeps, encoded));
        EXPECT_EQ(encoded, c.unreserved);
    }
    // A lone surrogate has no UTF-8 form: nothing comes back.
    for (const std::wstring& lone : {std::wstring(1, wchar_t(0xD800)),
                                     std::wstring(L"a\xDC00"
                                                  L"b"),
                                     std::wstring(L"\xD83D")}) {
        // The inputs are a high surrogate alone, a low one between two letters, and a high one at
        // the end of the text. The second literal is written in two pieces because b is a hex
        // digit and would otherwise be read as part of the escape.
        std::wstring encoded = L"stale";
        EXPECT_FALSE(utils::PercentEncode(lone, utils::kUriComponentKeeps, encoded));
        EXPECT_TRUE(encoded.empty());
    }
}

TEST(OpenUrl, AcceptsWebAndMailAddresses) {
    // Schemes match in either case, a port, query or fragment may follow the host, and letters
    // outside ASCII are accepted as typed.
    const wchar_t* const good[] = {
        L"http://example.com",
        L"https://example.com/search?q=a%20b&hl=en#top",
        L"HTTPS://Example.COM/",
        L"hTTp://127.0.0.1:8080/x",
        L"https://\x043f\x0440\x0438\x043c\x0435\x0440.\x0440\x0444/\x043f\x0443\x0442\x044c",
        L"mailto:someone@example.com",
        L"MailTo:someone@example.com?subject=Linguarist",
    };
    for (const wchar_t* url : good) {
        EXPECT_TRUE(utils::IsOpenableUrl(url)) << testing::PrintToString(std::wstring(url));
    }
}

TEST(OpenUrl, RefusesEverythingElse) {
    // The elements are std::wstring so that the one with a null character keeps its full length;
    // as a plain pointer it would end at the null and look like the valid address before it. Other
    // entries have no scheme, a different scheme, no host or mail address after the scheme, or a
    // space, quote or control character in an otherwise valid address.
    const std::wstring bad[] = {
        L"",
        L"example.com",
        L"www.example.com/page",
        L"/relative/path",
        L"..\\..\\Windows\\notepad.exe",
        L"C:\\Windows\\System32\\calc.exe",
        L"\\\\server\\share\\file.exe",
        L"file:///C:/Windows/win.ini",
        L"FILE://server/share",
        L"javascript:alert(1)",
        L"vbscript:msgbox(1)",
        L"shell:startup",
        L"ms-settings:",
        L"ftp://example.com",
        L"http:example.com",
        L"https:\\\\example.com",
        L"http://",
        L"https://",
        L"http:///etc/passwd",
        L"mailto:",
        L" http://example.com",
        L"https://exa mple.com",
        L"http://example.com/\" --new-window file:///C:/",
        L"http://example.com/\r\nHost: other",
        L"http://example.com/\t",
        std::wstring(L"http://example.com/") + L'\0' + L".exe",
        L"http://example.com/\x7f",
        L"http://example.com/\x85",
        L"xhttp://example.com",
        L"mailto",
    };
    for (const std::wstring& url : bad) {
        EXPECT_FALSE(utils::IsOpenableUrl(url)) << testing::PrintToString(url);
        // Refused before the shell is asked, so nothing starts.
        EXPECT_FALSE(utils::OpenUrl(url)) << testing::PrintToString(url);
    }
}

// ---------------------------------------------------------------------------------------

TEST(WindowHelpers, FullScreenMeansFramelessOverThePrimaryMonitor) {
    const RECT monitor = PrimaryMonitor();
    // On a monitor of 1920 x 1080 this runs from -20, -20 to 1940, 1100, while the half below ends
    // at x = 960. Covering more than the monitor still counts as full screen; covering less does
    // not.
    const RECT larger = {monitor.left - 20, monitor.top - 20, monitor.right + 20, monitor.bottom + 20};
    const RECT half = {monitor.left, monitor.top, (monitor.left + monitor.right) / 2, monitor.bottom};
    struct Case {
        const char* what;
        DWORD style;
        DWORD exStyle;
        RECT rect;
        bool expected;
    };
    const Case cases[] = {
        {"borderless over the monitor", WS_POPUP, 0, monitor, true},
        {"borderless and larger than the monitor", WS_POPUP, 0, larger, true},
        {"borderless over half the monitor", WS_POPUP, 0, half, false},
        {"tool window over the monitor", WS_POPUP, WS_EX_TOOLWINDOW, monitor, false},
        {"sizing frame over the monitor", WS_POPUP | WS_THICKFRAME, 0, larger, false},
        {"dialog frame over the monitor", WS_POPUP | WS_DLGFRAME, 0, larger, false},
    };
    for (const Case& c : cases) {
        // The window is never shown, so the expected answers rest on its styles and rectangle, not
        // on its being visible.
        TestWindow window(c.style, c.exStyle, c.rect);
        ASSERT_NE(window.get(), nullptr) << c.what;
        EXPECT_EQ(utils::IsFullScreenWindow(window.get()), c.expected) << c.what;
    }
    // The system drops the window-edge style from frameless windows at creation; set later
    // it stays, and then counts as a frame.
    TestWindow edged(WS_POPUP, 0, monitor);
    // Establishes that the window counts as full screen before the extra style is set, so that the
    // style alone explains a different answer afterwards.
    ASSERT_TRUE(utils::IsFullScreenWindow(edged.get()));
    SetWindowLongPtrW(edged.get(), GWL_EXSTYLE, GetWindowLongPtrW(edged.get(), GWL_EXSTYLE) | WS_EX_WINDOWEDGE);
    // Checked only where the system really kept the style.
    if (GetWindowLongPtrW(edged.get(), GWL_EXSTYLE) & WS_EX_WINDOWEDGE) {
        EXPECT_FALSE(utils::IsFullScreenWindow(edged.get()));
    }
    EXPECT_FALSE(utils::IsFullScreenWindow(nullptr));
}

TEST(WindowHelpers, MaximizedWindowWithSizingFrameIsNotFullScreen) {
    TestWindow window(WS_OVERLAPPEDWINDOW | WS_MAXIMIZE);
    ASSERT_NE(window.get(), nullptr);
    ASSERT_TRUE(IsZoomed(window.get()));
    // It does cover the monitor (its frame lies outside), so only the frame decides.
    const RECT monitor = PrimaryMonitor();
    const RECT rect = WindowRect(window.get());
    // The part of the window inside the monitor equals the monitor exactly when the window covers
    // all of it. A window from -8, -8 to 1928, 1088 on a 1920 x 1080 monitor is clipped to 0, 0,
    // 1920, 1080.
    RECT covered;
    IntersectRect(&covered, &rect, &monitor);
    if (!SameRect(covered, monitor)) {
        // A work area smaller than the monitor leaves the frame test untried; make it cover.
        SetWindowPos(window.get(), nullptr, monitor.left - 8, monitor.top - 8, monitor.right - monitor.left + 16,
                     monitor.bottom - monitor.top + 16, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EXPECT_FALSE(utils::IsFullScreenWindow(window.get()));
}

TEST(WindowHelpers, SetTopmostTwiceLeavesTheWindowWhereItIs) {
    TestWindow window(WS_OVERLAPPEDWINDOW);
    ASSERT_NE(window.get(), nullptr);
    const RECT before = WindowRect(window.get());
    EXPECT_FALSE(utils::IsTopmost(window.get()));
    // The sequence repeats each state once and switches in both directions, so setting a state the
    // window already has must succeed as well, and no step may shift or resize the window.
    for (bool on : {true, true, false, false, true}) {
        EXPECT_TRUE(utils::SetTopmost(window.get(), on));
        EXPECT_EQ(utils::IsTopmost(window.get()), on);
        EXPECT_TRUE(SameRect(WindowRect(window.get()), before));
    }
    EXPECT_FALSE(utils::SetTopmost(nullptr, true));
}

TEST(WindowHelpers, RaiseWindowPutsItAboveItsPeersWithoutMovingIt) {
    TestWindow lower(WS_OVERLAPPEDWINDOW, 0, {100, 100, 400, 300});
    TestWindow upper(WS_OVERLAPPEDWINDOW, 0, {150, 150, 450, 350});
    // Puts the second window on top explicitly, so that the starting order does not depend on how
    // the system stacks new hidden windows.
    SetWindowPos(upper.get(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // Walks the top-level windows from the top of the stacking order down. Whichever of the two is
    // met first is the higher one; if neither is met the answer is false.
    auto above = [](HWND a, HWND b) {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w == a || w == b) {
                return w == a;
            }
        }
        return false;
    };
    ASSERT_TRUE(above(upper.get(), lower.get()));
    const RECT before = WindowRect(lower.get());
    utils::RaiseWindow(lower.get());
    EXPECT_TRUE(above(lower.get(), upper.get()));
    EXPECT_TRUE(SameRect(WindowRect(lower.get()), before));
}

TEST(WindowHelpers, ClassNamesAndFocus) {
    // Visible, unlike most windows here, because it has to become the foreground window and hold
    // the keyboard focus.
    TestWindow window(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND edit = CreateChild(window.get(), L"Edit", 0, 100);
    std::wstring name;
    EXPECT_TRUE(utils::WindowClassName(window.get(), name));
    EXPECT_EQ(name, L"Linguarist_UtilitiesTestWindow");
    EXPECT_TRUE(utils::WindowClassName(edit, name));
    EXPECT_EQ(name, L"Edit");
    // A failed call must empty the string, so a caller cannot mistake an earlier name for the
    // answer.
    name = L"stale";
    EXPECT_FALSE(utils::WindowClassName(nullptr, name));
    EXPECT_TRUE(name.empty());

    SetForegroundWindow(window.get());
    // Comes after activation on purpose: DefWindowProcW gives the focus to the top-level window
    // when it is activated, which would take it away from the edit again.
    SetFocus(edit);
    EXPECT_EQ(utils::FocusedWindow(), edit);
}

TEST(WindowHelpers, VistaOrLater) {
    EXPECT_TRUE(utils::IsVistaOrLater());
    EXPECT_EQ(utils::IsVistaOrLater(), utils::IsVistaOrLater());
}

// ---------------------------------------------------------------------------------------

class ControlHelpers : public testing::Test {
protected:
    // Runs once before the first test of this group. The extended combo box class does not exist
    // in the process until ICC_USEREX_CLASSES has been registered, and creating such a control
    // would fail.
    static void SetUpTestSuite() {
        INITCOMMONCONTROLSEX init{sizeof(init), ICC_STANDARD_CLASSES | ICC_USEREX_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&init));
    }
    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // hidden parent, and the controls go with it.
    TestWindow parent_{WS_OVERLAPPEDWINDOW};
};

TEST_F(ControlHelpers, ListBoxItemText) {
    // Without a sorting style the items keep the order in which they are added, so the indices
    // below follow the loop.
    HWND list = CreateChild(parent_.get(), L"ListBox", LBS_HASSTRINGS, 101);
    ASSERT_NE(list, nullptr);
    for (const wchar_t* text : {L"first", L"", L"\x0417\x0434\x0440\x0430\x0432\x0441\x0442\x0432\x0443\x0439"}) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    EXPECT_EQ(ui::GetListBoxItemText(list, 0), L"first");
    EXPECT_EQ(ui::GetListBoxItemText(list, 1), L"");
    EXPECT_EQ(ui::GetListBoxItemText(list, 2), L"\x0417\x0434\x0440\x0430\x0432\x0441\x0442\x0432\x0443\x0439");
    // An index past the end or below zero gives an empty text, the same as an item whose text is
    // empty; a caller cannot tell them apart by the result.
    EXPECT_EQ(ui::GetListBoxItemText(list, 3), L"");
    EXPECT_EQ(ui::GetListBoxItemText(list, -1), L"");
}

TEST_F(ControlHelpers, ComboPrefixSelectionAndCurrentText) {
    HWND combo = CreateChild(parent_.get(), L"ComboBox", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 102);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(ui::GetComboCurrentText(combo), L"") << "nothing selected yet";
    for (const wchar_t* text : {L"Apple", L"Banana", L"Blueberry", L"blue cheese"}) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    // Two items begin with these letters when case is ignored, at 2 and 3; the first of them is
    // selected and its index returned.
    EXPECT_EQ(ui::SelectComboItemByPrefix(combo, L"Blue"), 2);
    EXPECT_EQ(ui::GetComboCurrentText(combo), L"Blueberry");
    // The selection stands at 2 now, so a search continuing from there would find "blue cheese" at
    // 3. Finding Banana at 1 shows that it starts at the top and ignores case.
    EXPECT_EQ(ui::SelectComboItemByPrefix(combo, L"b"), 1) << "the search starts at the top";
    EXPECT_EQ(ui::GetComboCurrentText(combo), L"Banana");
    EXPECT_EQ(ui::SelectComboItemByPrefix(combo, L"Cherry"), -1);
    EXPECT_EQ(ui::GetComboCurrentText(combo), L"Banana") << "no match leaves the selection";
}

TEST_F(ControlHelpers, ExtendedComboItemsCarryImageAndData) {
    HWND combo = CreateChild(parent_.get(), WC_COMBOBOXEXW, CBS_DROPDOWNLIST, 103);
    ASSERT_NE(combo, nullptr);
    SendMessageW(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(ui::FlagImageList()));
    // An index of -1 means the selected item. The result is 0 both without a selection and for an
    // index that does not exist, so 0 cannot be told from an item whose data is 0.
    EXPECT_EQ(ui::GetExComboItemData(combo, -1), 0) << "no selection";

    // An index of -1 appends and the result is the item's position. Inserting at 0 afterwards
    // moves English to 1 and Russian to 2, which the reads below rely on.
    EXPECT_EQ(ui::InsertExComboItem(combo, -1, L"English", 16, 17), 0);
    EXPECT_EQ(ui::InsertExComboItem(combo, -1, L"Russian", 45, 46), 1);
    EXPECT_EQ(ui::InsertExComboItem(combo, 0, L"Auto-Detect", 0, 1), 0);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);

    COMBOBOXEXITEMW item{};
    wchar_t text[64] = {};
    // The mask names the fields the control should fill in. The text buffer and its size have to
    // be set before the message is sent.
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    item.iItem = 2;
    item.pszText = text;
    item.cchTextMax = static_cast<int>(std::size(text));
    ASSERT_TRUE(SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(text, L"Russian");
    EXPECT_EQ(item.iImage, 45);
    // One image number is passed to InsertExComboItem and must serve for the selected state too;
    // otherwise the flag would change or vanish once the item is chosen.
    EXPECT_EQ(item.iSelectedImage, 45);
    EXPECT_EQ(item.lParam, 46);

    EXPECT_EQ(ui::GetExComboItemData(combo, 0), 1);
    EXPECT_EQ(ui::GetExComboItemData(combo, 1), 17);
    EXPECT_EQ(ui::GetExComboItemData(combo, 7), 0);
    EXPECT_EQ(ui::GetExComboItemData(combo, -1), 0) << "still no selection";

    // Searches by the attached data, not by position: 46 belongs to Russian at index 2.
    EXPECT_EQ(ui::SelectExComboItemByData(combo, 46), 2);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(ui::GetExComboItemData(combo, -1), 46);
    // No item carries 23, so the result is -1.
    EXPECT_EQ(ui::SelectExComboItemByData(combo, 23), -1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2) << "no match leaves the selection";
    EXPECT_EQ(ui::SelectExComboItemByData(combo, 17), 1);
    EXPECT_EQ(ui::GetExComboItemData(combo, -1), 17);
}

// ---------------------------------------------------------------------------------------
// The resources: the built-in texts and command ids are part of the locale files and of
// what other windows send, so every number and text is checked.

std::wstring ResourceString(UINT id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0 LoadStringW copies nothing and stores a pointer to the resource
    // itself. Strings there are counted and need not end in a null, so the returned length is
    // required to build the copy. A missing id gives length 0 and so an empty string.
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

TEST(Resources, BuiltInStringTable) {
    struct Entry {
        UINT id;
        const wchar_t* text;
    };
    // Placeholders are compared as stored, both the printf kind (%s, %d, %u) and the numbered kind
    // (%1, %2, %3), as are the link tags and the tab before a menu shortcut. Changing one of them
    // breaks the code that fills in or splits the text, even if the wording looks the same.
    const Entry table[] = {
        {171, L"Clear the current translation (Ctrl+N)"},
        {172, L"Translate (Ctrl+Enter)"},
        {173, L"Swap languages"},
        {174, L"Listen to the text"},
        {176, L"Can't detect language. Please choose manually."},
        {177, L"Service doesn't support a source language."},
        {178, L"About"},
        {179, L"Version "},
        {180, L"Update server is not available"},
        {181, L"<a>A new version (%s) is available</a>"},
        {182, L"%s is up to date"},
        {183, L"Checking for an update..."},
        {184, L"History"},
        {185, L"Options"},
        {186, L"Romanization: "},
        {187, L"Always On Top"},
        {188, L"Keyboard"},
        {189, L"Can't establish an internet connection."},
        {190, L"No data returned (Timeout while sending data)."},
        {191, L"No data returned."},
        {192, L"No data to translate."},
        {193, L"Service doesn't support the requested capability."},
        {194, L"Can't play audio stream."},
        {195, L"Service doesn't support playing audio for this language or text is too long."},
        {196, L"Script service error."},
        {197, L"Unknown error."},
        {198, L"Service doesn't support a destination language."},
        {199, L"Can't find file: "},
        {200, L"Exit"},
        {201, L"Mouse Mode"},
        {202, L"Show Icon"},
        {203, L"Show Translation"},
        {204, L"Unable to connect to the Internet"},
        {205, L"The service sent a reply that could not be read."},
        {206, L"The service answered with an error (HTTP %u)."},
        {207, L"The service \x201C%s\x201D stopped responding and is switched off until the program restarts."},
        {208, L"The proxy port must be a number from 1 to 65535."},
        {227, L"\x201C%s\x201D does not answer at %s."},
        {228, L"The service closed the connection."},
        {229, L"%1 to %2 (%3)"},
        {230, L"Not translated"},
        {231, L"Runs on this computer"},
        {239, L"Auto (%1\x2013%2)"},
        {241, L"Waiting for a reply\x2026"},
        {242, L"%d ms"},
        {243, L"No enabled service translates between these languages."},
        {244, L"%1 to %2"},
        {245, L"Auto-Detect"},
        {279, L"From a picture: %1 to %2"},
        {32811, L"Spell checking"},
        {32812, L"Instant translation"},
        {32813, L"Read phonetically"},
        {32814, L"History\tCtrl+H"},
        {32815, L"Keyboard\tCtrl+K"},
        {32816, L"Help\tF1"},
        {32817, L"Exit"},
        {32818, L"Text from the picture on the clipboard"},
        {32820, L"Back translation"},
        {32821, L"Options"},
        {32822, L"Compare services"},
    };
    for (const Entry& e : table) {
        EXPECT_EQ(ResourceString(e.id), e.text) << e.id;
    }
    // These ids are gaps in the numbering and must stay without a text.
    for (UINT absent : {170u, 175u, 220u, 32819u}) {
        EXPECT_EQ(ResourceString(absent), L"") << absent;
    }
}

// 2025-08-18 14:05:09 as FILETIME counts it.
uint64_t FixedTime() {
    // The third field is the day of the week, 1 for Monday, and the day of the month comes after
    // it. SystemTimeToFileTime ignores the weekday.
    const SYSTEMTIME calendar{2025, 8, 1, 18, 14, 5, 9, 0};
    FILETIME time{};
    EXPECT_TRUE(SystemTimeToFileTime(&calendar, &time));
    // The high half is widened to 64 bits before the shift; shifting a 32-bit value by 32 is
    // undefined.
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

TEST(ShortDateTime, EachLocaleWritesTheSameMomentInItsOwnShortForms) {
    const uint64_t time = FixedTime();
    // Day, month and year in the locale's order and separators (with or without leading zeros,
    // which differ between Windows and Wine), then hours and minutes without the seconds.
    const struct {
        const wchar_t* locale;
        const wchar_t* pattern;
    } cases[] = {
        {L"en-US", LR"(0?8/18/2025 0?2:05 PM)"}, {L"de-DE", LR"(18\.0?8\.2025 14:05)"},
        {L"ru-RU", LR"(18\.08\.2025 14:05)"},    {L"fr-FR", LR"(18/08/2025 14:05)"},
        {L"es-ES", LR"(18/0?8/2025 14:05)"},     {L"en-GB", LR"(18/08/2025 14:05)"},
    };
    for (const auto& c : cases) {
        // regex_match has to match the whole text, so seconds or any other addition fail the test.
        // The patterns expect the same 14:05 that went into FixedTime, without a shift to another
        // time zone.
        const std::wstring text = utils::ShortDateTime(time, c.locale);
        EXPECT_TRUE(std::regex_match(text, std::wregex(c.pattern))) << c.locale << ": " << text;
    }
    // Guards against a locale name that is accepted but has no effect.
    EXPECT_NE(utils::ShortDateTime(time, L"de-DE"), utils::ShortDateTime(time, L"en-US"));

    // No name, or one the system does not know, is the user's own forms.
    wchar_t user[LOCALE_NAME_MAX_LENGTH] = {};
    ASSERT_GT(GetUserDefaultLocaleName(user, LOCALE_NAME_MAX_LENGTH), 0);
    EXPECT_EQ(utils::ShortDateTime(time, L""), utils::ShortDateTime(time, user));
    EXPECT_EQ(utils::ShortDateTime(time, L"xx-Nowhere"), utils::ShortDateTime(time, user));
    // A count past the calendar is no date.
    EXPECT_EQ(utils::ShortDateTime(~uint64_t{0}, L"de-DE"), L"");
}

TEST(ShortDateTime, AUserOfTheSameLanguageKeepsTheirRegion) {
    // The user's locale wins when its language, the part before the first hyphen, is the same;
    // region and script may differ, as with sr-Latn-RS and sr-Cyrl-RS. The whole part is compared,
    // so "fi" does not match "fil". An empty user locale leaves the language's own, and an empty
    // language stays empty.
    const struct {
        const wchar_t* language;
        const wchar_t* user;
        const wchar_t* chosen;
    } cases[] = {
        {L"en-US", L"en-GB", L"en-GB"},   {L"en-US", L"en-US", L"en-US"}, {L"de-DE", L"de-AT", L"de-AT"},
        {L"de-DE", L"en-US", L"de-DE"},   {L"es-ES", L"es-MX", L"es-MX"}, {L"sr-Latn-RS", L"sr-Cyrl-RS", L"sr-Cyrl-RS"},
        {L"fil-PH", L"fi-FI", L"fil-PH"}, {L"en-US", L"", L"en-US"},      {L"", L"de-DE", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utils::LocaleOfLanguage(c.language, c.user), c.chosen) << c.language << " " << c.user;
    }
}

struct MenuEntry {
    UINT id; // 0 for a separator or a sub-menu
    bool subMenu;
    bool separator;
};

// Reads the items by position, since separators and sub-menus have no command id to find them by.
// For an invalid menu the item count is -1, so the loop does not run and the list is empty.
std::vector<MenuEntry> MenuEntries(HMENU menu) {
    std::vector<MenuEntry> entries;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        // GetMenuItemInfoW fills in just the fields named here.
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        // For an item that opens a sub-menu wID is not a command to compare, so 0 is stored
        // instead.
        entries.push_back({info.hSubMenu ? 0 : info.wID, info.hSubMenu != nullptr, (info.fType & MFT_SEPARATOR) != 0});
    }
    return entries;
}

TEST(Resources, TrayMenu) {
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU));
    ASSERT_NE(menu, nullptr);
    // The loaded resource is a menu bar, and the tray menu is its first drop-down. The handle
    // belongs to the bar: destroying the bar at the end frees this menu and the sub-menu below it.
    HMENU tray = GetSubMenu(menu, 0);
    ASSERT_NE(tray, nullptr);
    const std::vector<MenuEntry> entries = MenuEntries(tray);
    ASSERT_EQ(entries.size(), 10u);
    // The two zeros are the sub-menu at position 3 and the separator at position 8; the flags
    // checked after the loop tell them apart.
    const UINT ids[] = {32777, 32803, 32804, 0, 32779, 32780, 32784, 32775, 0, 32776};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].id, ids[i]) << i;
    }
    EXPECT_TRUE(entries[3].subMenu);
    EXPECT_TRUE(entries[8].separator);

    wchar_t text[64] = {};
    GetMenuStringW(tray, 32777, text, static_cast<int>(std::size(text)), MF_BYCOMMAND);
    EXPECT_STREQ(text, L"Linguarist");
    HMENU mouseMode = GetSubMenu(tray, 3);
    ASSERT_NE(mouseMode, nullptr);
    const std::vector<MenuEntry> modes = MenuEntries(mouseMode);
    // Asserted so that the fixed positions read below exist.
    ASSERT_EQ(modes.size(), 4u);
    // "On" at the top, apart from the two ways of answering.
    EXPECT_EQ(modes[0].id, 32778u);
    EXPECT_TRUE(modes[1].separator);
    EXPECT_EQ(modes[2].id, 32792u);
    EXPECT_EQ(modes[3].id, 32793u);
    DestroyMenu(menu);
}

TEST(Resources, Accelerators) {
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    ASSERT_NE(table, nullptr);
    // There is room for more entries than expected: the copy stops when the array is full, so with
    // exactly four places a fifth accelerator would go unnoticed.
    ACCEL entries[8] = {};
    const int count = CopyAcceleratorTableW(table, entries, static_cast<int>(std::size(entries)));
    ASSERT_EQ(count, 4);
    std::set<std::vector<int>> found;
    for (int i = 0; i < count; ++i) {
        // The mask keeps the key type and modifiers and drops other bits stored in the same byte.
        // A set makes the order in the table irrelevant, and together with the count of 4 it also
        // rules out duplicates.
        found.insert({entries[i].fVirt & (FVIRTKEY | FCONTROL | FSHIFT | FALT), entries[i].key, entries[i].cmd});
    }
    const std::set<std::vector<int>> expected = {
        {FVIRTKEY | FCONTROL, VK_RETURN, 32799},
        {FVIRTKEY | FCONTROL, 'N', 32800},
        {FVIRTKEY | FCONTROL, 'H', 32801},
        {FVIRTKEY | FCONTROL, 'K', 32802},
    };
    EXPECT_EQ(found, expected);
    DestroyAcceleratorTable(table);
}

TEST(Resources, VersionInfo) {
    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &handle);
    ASSERT_GT(size, 0u);
    // The pointers that VerQueryValueW returns below lead into this block, so it must outlive
    // them.
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low half first. The major number sits in the high half, so 1, 3 means 3.1
    // and 0, 1 below means 1.0: product version 3.1.1.0.
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(1, 3));
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 1));
    const wchar_t* name = nullptr;
    // The path names the string block for US English (0409) in Unicode (04b0, code page 1200). The
    // lookup fails if the resource is compiled under another language or code page.
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\ProductName",
                               reinterpret_cast<void**>(const_cast<wchar_t**>(&name)), &length));
    EXPECT_STREQ(name, L"Linguarist");
}

} // namespace
