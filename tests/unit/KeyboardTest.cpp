// The on-screen keyboard's tables and key rules: every layout complete, the
// keys where they belong, what a click sends for latched modifiers, and the
// drawn arrows of the arrow keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cwchar>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "languages/Languages.h"
#include "locale/Locale.h"
#include "ui/Fonts.h"
#include "windows/keyboard/KeyboardLayouts.h"
#include "windows/keyboard/KeyboardWindow.h"

namespace {

using windows::KeyboardKey;
using windows::KeyboardKeys;
using windows::KeyboardLayout;
using windows::KeyboardState;
using windows::KeyboardWindow;

TEST(KeyboardLayouts, EveryLayoutHasAFullStringForEachOfItsStates) {
    std::size_t count = 0;
    const KeyboardLayout* layouts = windows::KeyboardLayouts(count);
    ASSERT_EQ(count, 29u);
    // These layouts carry only normal and shifted strings, so their caps pointer must be null. Any
    // other layout must bring a caps string of its own. A new layout without one has to be named
    // here.
    const std::set<std::wstring> twoStrings = {L"Arabic", L"Persian", L"Hindi", L"Ukrainian", L"Urdu"};
    std::set<int> seen;
    for (std::size_t i = 0; i < count; ++i) {
        const KeyboardLayout& layout = layouts[i];
        const std::wstring name = languages::LanguageName(layout.language);
        SCOPED_TRACE(name);
        EXPECT_TRUE(languages::IsRealLanguage(layout.language));
        EXPECT_TRUE(seen.insert(layout.language).second) << "a language with two layouts";
        // The strings are asserted non-null before wcslen reads them, as a null pointer there
        // would crash the run. An ASSERT leaves the whole test, so the layouts after a broken one
        // go unchecked.
        ASSERT_NE(layout.normal, nullptr);
        ASSERT_NE(layout.shifted, nullptr);
        EXPECT_EQ(std::wcslen(layout.normal), KeyboardLayout::kPositions);
        EXPECT_EQ(std::wcslen(layout.shifted), KeyboardLayout::kPositions);
        if (twoStrings.count(name) != 0) {
            EXPECT_EQ(layout.caps, nullptr);
            // Caps lock falls back to the shifted string.
            EXPECT_EQ(windows::LayoutCharacters(layout, KeyboardState::CapsLock), layout.shifted);
        } else {
            ASSERT_NE(layout.caps, nullptr);
            EXPECT_EQ(std::wcslen(layout.caps), KeyboardLayout::kPositions);
        }
        // The comparison is by address: the lookup has to return the entry inside the table, not
        // an equal copy of it.
        EXPECT_EQ(windows::FindKeyboardLayout(layout.language), &layout);
    }
    EXPECT_EQ(windows::FindKeyboardLayout(languages::LanguageFromName(L"Japanese")), nullptr);
    EXPECT_EQ(windows::FindKeyboardLayout(0), nullptr);
}

TEST(KeyboardLayouts, ReferenceLayoutsAreExactAndSwedishIsFinnish) {
    const KeyboardLayout* english = windows::FindKeyboardLayout(languages::kLanguageEnglish);
    ASSERT_NE(english, nullptr);
    // A character's index in the string is the position of its key: 14 in the top row, 12 in the
    // next, 11 in the third, then one extra and 10 in the last, 48 together. So index 26 is 'a',
    // and index 37 is the second backslash.
    EXPECT_STREQ(english->normal, L"`1234567890-=\\qwertyuiop[]asdfghjkl;'\\zxcvbnm,./");
    EXPECT_STREQ(english->shifted, L"~!@#$%^&*()_+|QWERTYUIOP{}ASDFGHJKL:\"\\ZXCVBNM<>?");
    EXPECT_STREQ(english->caps, L"`1234567890-=\\QWERTYUIOP[]ASDFGHJKL;'\\ZXCVBNM,./");
    const KeyboardLayout* russian = windows::FindKeyboardLayout(languages::kLanguageRussian);
    ASSERT_NE(russian, nullptr);
    EXPECT_STREQ(russian->normal, L"ё1234567890-=\\йцукенгшщзхъфывапролджэ ячсмитьбю.");
    EXPECT_STREQ(russian->shifted, L"Ё!\"№;%:?*()_+/ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭ ЯЧСМИТЬБЮ,");
    // Caps is a string of its own because Caps Lock raises letters only: the digits and
    // punctuation match the normal string, while the shifted one has other signs there.
    EXPECT_STREQ(russian->caps, L"Ё1234567890-=\\ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭ ЯЧСМИТЬБЮ.");

    const KeyboardLayout* swedish = windows::FindKeyboardLayout(languages::LanguageFromName(L"Swedish"));
    const KeyboardLayout* finnish = windows::FindKeyboardLayout(languages::LanguageFromName(L"Finnish"));
    ASSERT_NE(swedish, nullptr);
    ASSERT_NE(finnish, nullptr);
    // STREQ compares the text, so the test holds whether the two layouts share their strings or
    // have separate ones.
    EXPECT_STREQ(swedish->normal, finnish->normal);
    EXPECT_STREQ(swedish->shifted, finnish->shifted);
    EXPECT_STREQ(swedish->caps, finnish->caps);
}

TEST(KeyboardKeys, SeventySixKeysWithEveryPositionButTheExtraKeyOnceAndNoOverlap) {
    // A fresh copy: the shared table may have been scaled by a window.
    const std::vector<KeyboardKey> keys = windows::SharedKeyboardKeys().keys;
    ASSERT_EQ(keys.size(), 76u);
    // A multiset keeps duplicates, so a position given to two keys shows up as a count of 2
    // instead of vanishing.
    std::multiset<int> positions;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // A virtualKey of 0 marks a character key, known by its position. The other 29 of the 76
        // keys are known by their virtual key.
        if (keys[i].virtualKey == 0) {
            positions.insert(keys[i].position);
        }
        // Each pair is tested once. Keys that merely share an edge pass, because a RECT's right
        // and bottom edges are exclusive.
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            RECT overlap{};
            EXPECT_FALSE(IntersectRect(&overlap, &keys[i].rect, &keys[j].rect)) << "keys " << i << " and " << j;
        }
    }
    // The total matters as well as the loop below: with 47 entries and each of the 47 expected
    // positions found once, no key can have a position outside 0 to 47.
    EXPECT_EQ(positions.size(), 47u);
    for (int position = 0; position < 48; ++position) {
        EXPECT_EQ(positions.count(position), position == 37 ? 0u : 1u) << "position " << position;
    }
}

// What the keyboard sends, as readable events.
struct Event {
    // Tells how to read the code: a character when true, a virtual key when false. The same number
    // can mean both, as 0x41 is the character 'A' and also the virtual key of A.
    bool unicode;
    WORD code;
    bool up;
    bool operator==(const Event& other) const {
        return unicode == other.unicode && code == other.code && up == other.up;
    }
};

std::vector<Event> Events(const std::vector<INPUT>& records) {
    std::vector<Event> events;
    for (const INPUT& record : records) {
        const bool unicode = (record.ki.dwFlags & KEYEVENTF_UNICODE) != 0;
        // With KEYEVENTF_UNICODE the character travels in wScan, otherwise the key is in wVk, so
        // the field to read depends on the flag.
        events.push_back(
            {unicode, unicode ? record.ki.wScan : record.ki.wVk, (record.ki.dwFlags & KEYEVENTF_KEYUP) != 0});
    }
    return events;
}

class KeyboardClicks : public ::testing::Test {
protected:
    // The tests latch keys by changing marks, so each one works on its own copy and leaves the
    // shared table alone.
    void SetUp() override { keys.keys = windows::SharedKeyboardKeys().keys; }

    // Returns a reference into the fixture's vector, so a click changes the very key that later
    // checks look at. A missing key throws, which GoogleTest reports as a failure of the test.
    KeyboardKey& Function(WORD virtualKey) {
        for (KeyboardKey& key : keys.keys) {
            if (key.virtualKey == virtualKey) {
                return key;
            }
        }
        throw std::runtime_error("no such key");
    }

    KeyboardKey& Character(WORD position) {
        for (KeyboardKey& key : keys.keys) {
            // The virtualKey check comes first because the position identifies only character
            // keys. A function key holding the same number must not be picked.
            if (key.virtualKey == 0 && key.position == position) {
                return key;
            }
        }
        throw std::runtime_error("no such key");
    }

    // A click: the button-down rules, then the release with the state's characters.
    std::vector<Event> Click(KeyboardKey& key, const KeyboardLayout& layout) {
        KeyboardWindow::PressLatchKey(keys, key);
        // The characters are chosen from the state before ReleaseKey runs. A latched Shift
        // therefore still decides the character that uses it up: position 26 gives the capital,
        // and only afterwards is the state Normal again.
        return Events(KeyboardWindow::ReleaseKey(keys, key, windows::LayoutCharacters(layout, keys.state)));
    }

    KeyboardKeys keys;
    const KeyboardLayout& russian = *windows::FindKeyboardLayout(languages::kLanguageRussian);
};

TEST_F(KeyboardClicks, ShiftWrapsOneCharacterAndCapsLockInvertsIt) {
    // Nothing latched: the normal character, alone.
    EXPECT_EQ(Click(Character(26), russian), (std::vector<Event>{{true, L'ф', false}, {true, L'ф', true}}));

    // Clicking Shift sends its own press and release at once, so the system does not see it held.
    // The latch lives only in the keyboard's state until a character is clicked.
    EXPECT_EQ(Click(Function(VK_LSHIFT), russian),
              (std::vector<Event>{{false, VK_LSHIFT, false}, {false, VK_LSHIFT, true}}));
    EXPECT_EQ(keys.state, KeyboardState::Shifted);
    EXPECT_EQ(Click(Character(26), russian),
              (std::vector<Event>{
                  {false, VK_LSHIFT, false}, {true, L'Ф', false}, {true, L'Ф', true}, {false, VK_LSHIFT, true}}));
    EXPECT_EQ(keys.state, KeyboardState::Normal);
    // The mark on the key must go together with the state, or the key would still count as latched
    // after its one use.
    EXPECT_EQ(Function(VK_LSHIFT).marks & windows::kKeyLatched, 0);

    // Caps sends the Caps Lock key itself and stays latched across characters.
    EXPECT_EQ(Click(Function(VK_CAPITAL), russian),
              (std::vector<Event>{{false, VK_CAPITAL, false}, {false, VK_CAPITAL, true}}));
    EXPECT_EQ(keys.state, KeyboardState::CapsLock);
    EXPECT_EQ(Click(Character(26), russian), (std::vector<Event>{{true, L'Ф', false}, {true, L'Ф', true}}));
    // Shift on top of Caps Lock gives the Normal state, so the letter comes out small although
    // Shift is sent around it. Using the right Shift also shows that the wrapping names the key
    // that was clicked.
    Click(Function(VK_RSHIFT), russian);
    EXPECT_EQ(keys.state, KeyboardState::Normal);
    EXPECT_EQ(Click(Character(26), russian),
              (std::vector<Event>{
                  {false, VK_RSHIFT, false}, {true, L'ф', false}, {true, L'ф', true}, {false, VK_RSHIFT, true}}));
    // Using up the Shift returns to CapsLock and not to Normal, since the Caps latch was left in
    // place.
    EXPECT_EQ(keys.state, KeyboardState::CapsLock);
    EXPECT_NE(Function(VK_CAPITAL).marks & windows::kKeyLatched, 0);
}

TEST_F(KeyboardClicks, LatchedModifiersGoDownInOrderAroundTheKeyAndAreReleased) {
    const KeyboardLayout& english = *windows::FindKeyboardLayout(languages::kLanguageEnglish);
    // Alt is latched before Control on purpose: the records below still start with Control, so the
    // order is fixed and does not follow the clicks. The releases come in the same order as the
    // presses, not reversed.
    Click(Function(VK_LMENU), english);
    Click(Function(VK_LCONTROL), english);
    EXPECT_EQ(Click(Character(26), english), (std::vector<Event>{{false, VK_LCONTROL, false},
                                                                 {false, VK_LMENU, false},
                                                                 {true, L'a', false},
                                                                 {true, L'a', true},
                                                                 {false, VK_LCONTROL, true},
                                                                 {false, VK_LMENU, true}}));
    // A second click sends the bare character, which shows that both modifiers were unlatched by
    // the first.
    EXPECT_EQ(Click(Character(26), english), (std::vector<Event>{{true, L'a', false}, {true, L'a', true}}));
    // Without a layout nothing is sent.
    EXPECT_TRUE(KeyboardWindow::ReleaseKey(keys, Character(26), nullptr).empty());
}

// The pixels an arrow key's glyph covers on a white key of `width` x `height`, as rows of '#' and '.'
// cut to the glyph's bounding box.
std::vector<std::string> ArrowGlyph(WORD virtualKey, int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made from the screen's context because a new memory context holds a 1 by 1
    // monochrome bitmap, and one made compatible with that would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT key{0, 0, width, height};
    FillRect(dc, &key, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(KeyboardWindow::DrawArrow(dc, key, virtualKey, RGB(0, 0, 0)));
    // The box starts inside out, so the first black pixel sets all four sides. If nothing was
    // drawn, top stays below bottom, the loop over the rows does not run and the result is empty.
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF pixel = GetPixel(dc, x, y);
            EXPECT_TRUE(pixel == RGB(0, 0, 0) || pixel == RGB(255, 255, 255)) << "a blended pixel at " << x << "," << y;
            if (pixel == RGB(0, 0, 0)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    std::vector<std::string> rows;
    for (int y = top; y <= bottom; ++y) {
        std::string row;
        for (int x = left; x <= right; ++x) {
            row += GetPixel(dc, x, y) == RGB(0, 0, 0) ? '#' : '.';
        }
        rows.push_back(row);
    }
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return rows;
}

std::vector<std::string> Flipped(std::vector<std::string> rows) {
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::vector<std::string> Transposed(const std::vector<std::string>& rows) {
    // Column x becomes row x, so {"ab", "cd", "ef"} turns into {"ace", "bdf"}. The count comes
    // from the first row, so the rows must be equally long, as ArrowGlyph makes them.
    std::vector<std::string> columns(rows.empty() ? 0 : rows[0].size());
    for (const std::string& row : rows) {
        for (std::size_t x = 0; x < row.size(); ++x) {
            columns[x] += row[x];
        }
    }
    return columns;
}

TEST(KeyboardArrows, OneArrowShapeTurnedFourWaysHalfTheKeyLongAtEveryScale) {
    // The design size and 150%.
    const struct { int width, height, length, shaft; } sizes[] = {{30, 20, 10, 2}, {45, 30, 15, 3}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.height);
        const std::vector<std::string> up = ArrowGlyph(VK_UP, size.width, size.height);
        ASSERT_EQ(up.size(), static_cast<std::size_t>(size.length));
        // A head widening by one pixel on each side per row, then a shaft as wide as the tip.
        const int headRows = size.length / 2;
        for (int row = 0; row < size.length; ++row) {
            // For the 30 by 20 key the widths are 2, 4, 6, 8 and 10, then 2 for the five rows of
            // the shaft. For 45 by 30 the head takes 15 / 2 = 7 rows, from 3 to 15 wide, and the
            // shaft the other eight at 3.
            const int width = row < headRows ? size.shaft + 2 * row : size.shaft;
            const std::size_t margin = (up[row].size() - width) / 2;
            EXPECT_EQ(up[row], std::string(margin, '.') + std::string(width, '#') + std::string(margin, '.')) << row;
        }
        EXPECT_EQ(ArrowGlyph(VK_DOWN, size.width, size.height), Flipped(up));
        // Transposing moves the tip from the top row to the left column. For the right arrow the
        // glyph is flipped first, so the tip is at the bottom and ends up in the right column.
        const std::vector<std::string> left = Transposed(up);
        EXPECT_EQ(ArrowGlyph(VK_LEFT, size.width, size.height), left);
        EXPECT_EQ(ArrowGlyph(VK_RIGHT, size.width, size.height), Transposed(Flipped(up)));
    }
    // Other keys keep their labels.
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_FALSE(KeyboardWindow::DrawArrow(dc, RECT{0, 0, 30, 20}, VK_ESCAPE, RGB(0, 0, 0)));
    DeleteDC(dc);
}

// A white picture to draw labels on in black.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        // The negative height makes the rows run from the top down, and 32 bits per pixel leave no
        // padding, so pixel (x, y) is at y * width + x.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&pixels_), nullptr, 0);
        old_ = SelectObject(dc_, bitmap_);
        std::fill(pixels_, pixels_ + width * height, 0x00FFFFFFu);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, RGB(0, 0, 0));
    }
    ~Canvas() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC Get() const { return dc_; }
    // The pixels that are not white, inside and outside `rect`.
    void CountInk(const RECT& rect, int& inside, int& outside) const {
        inside = outside = 0;
        // GDI may batch drawing calls, so they are flushed before the bitmap's memory is read
        // directly.
        GdiFlush();
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                // The top byte is not part of the colour and is masked off. Grey pixels from
                // smoothed text count as ink too.
                if ((pixels_[y * width_ + x] & 0xFFFFFF) != 0xFFFFFF) {
                    ++(PtInRect(&rect, POINT{x, y}) ? inside : outside);
                }
            }
        }
    }

private:
    int width_;
    int height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    // Points into memory that belongs to bitmap_, so it is valid only until that bitmap is
    // deleted.
    uint32_t* pixels_ = nullptr;
};

TEST(KeyboardLabels, EveryLabelOfEveryLocaleFitsInsideItsKeyAtBothScalesAndIsNeverCut) {
    std::vector<std::unique_ptr<locale::Locale>> locales;
    for (const wchar_t* name : {L"English", L"French", L"German", L"Russian", L"Spanish"}) {
        locales.push_back(std::make_unique<locale::Locale>(LINGUARIST_SHIPPED_LOCALES));
        ASSERT_TRUE(locales.back()->Load(languages::LanguageFromName(name))) << name;
    }
    LOGFONTW font{};
    ASSERT_GT(GetObjectW(ui::TextFont(), sizeof(font), &font), 0);
    // lfHeight is negative when it gives the character height, so sizes are compared by absolute
    // value.
    const LONG full = std::abs(font.lfHeight);
    // Longer than any key: one with spaces that may take two lines, one word that may not.
    const std::wstring kLong[] = {L"Feststelltaste der Zehnertastatur", L"Rechtsumschalttaste"};

    for (const int percent : {100, 150}) {
        SCOPED_TRACE(percent);
        LOGFONTW scaled = font;
        scaled.lfHeight = font.lfHeight * percent / 100;
        Canvas canvas(700, 260);
        HGDIOBJ old = SelectObject(canvas.Get(), CreateFontIndirectW(&scaled));
        // The key is taken by value, so scaling its rectangle below does not touch the shared
        // table.
        for (KeyboardKey key : windows::SharedKeyboardKeys().keys) {
            if (key.virtualKey == 0) {
                continue;
            }
            key.rect = {key.rect.left * percent / 100, key.rect.top * percent / 100, key.rect.right * percent / 100,
                        key.rect.bottom * percent / 100};
            std::vector<std::wstring> labels(std::begin(kLong), std::end(kLong));
            for (const auto& texts : locales) {
                labels.push_back(KeyboardWindow::KeyLabel(key.virtualKey, *texts));
            }
            for (const std::wstring& label : labels) {
                if (label.empty()) {
                    continue;
                }
                SCOPED_TRACE(label);
                const KeyboardWindow::LabelFit fit = KeyboardWindow::FitLabel(canvas.Get(), scaled, label, key.rect);
                EXPECT_LE(fit.size, std::abs(scaled.lfHeight));
                EXPECT_GE(fit.size, 2);
                // The whole label, measured at that size, inside the key's outline.
                LOGFONTW sized = scaled;
                // A negative height asks for characters of that size rather than a line cell, the
                // same measure as the sizes compared above.
                sized.lfHeight = -fit.size;
                HGDIOBJ previous = SelectObject(canvas.Get(), CreateFontIndirectW(&sized));
                // Leaves one pixel of outline on each side, so a key 30 wide has 28 for its label.
                const LONG width = key.rect.right - key.rect.left - 2;
                RECT needed{0, 0, width, 0};
                // DT_CALCRECT measures without drawing. When wrapping, it widens the rectangle if
                // a single word is wider than the given width, so the check on needed.right also
                // catches a word that cannot be broken.
                DrawTextW(canvas.Get(), label.c_str(), -1, &needed,
                          DT_CALCRECT | DT_NOPREFIX | (fit.wrapped ? DT_WORDBREAK : DT_SINGLELINE));
                DeleteObject(SelectObject(canvas.Get(), previous));
                EXPECT_LE(needed.right, width);
                EXPECT_LE(needed.bottom, key.rect.bottom - key.rect.top - 2);
            }
        }
        DeleteObject(SelectObject(canvas.Get(), old));
    }

    // Drawn: all of the ink within the key; a short label at the full size, a long one smaller.
    KeyboardKey caps{};
    for (const KeyboardKey& key : windows::SharedKeyboardKeys().keys) {
        if (key.virtualKey == VK_CAPITAL) {
            caps = key;
        }
    }
    // Guards the search above: if no Caps Lock key was found, the rectangle is still all zeros and
    // this fails.
    ASSERT_GT(caps.rect.right, caps.rect.left);
    // The key amid a margin where ink would show a label that overflows it.
    const RECT rect = {20, 20, 20 + caps.rect.right - caps.rect.left, 20 + caps.rect.bottom - caps.rect.top};
    for (const std::wstring& label : {std::wstring(L"Esc"), kLong[0], kLong[1]}) {
        SCOPED_TRACE(label);
        Canvas canvas(120, 80);
        HGDIOBJ old = SelectObject(canvas.Get(), ui::TextFont());
        KeyboardWindow::DrawLabel(canvas.Get(), font, label, rect);
        int inside = 0;
        int outside = 0;
        canvas.CountInk(rect, inside, outside);
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0);
        const KeyboardWindow::LabelFit fit = KeyboardWindow::FitLabel(canvas.Get(), font, label, rect);
        // Only the short label may keep the full size, and only the one with spaces may wrap. The
        // long single word has to fit by shrinking alone.
        EXPECT_EQ(fit.size == full, label == L"Esc");
        EXPECT_EQ(fit.wrapped, label == kLong[0]);
        SelectObject(canvas.Get(), old);
    }
}

} // namespace
