#include <gtest/gtest.h>
#include <windows.h>

#include <richedit.h>

#include <string>
#include <vector>

#include "controls/RichEditCtrl.h"
#include "support/TestWindows.h"
#include "ui/WindowImpl.h"

namespace {

using controls::RichEditCtrl;
using testing_support::PumpMessages;

// The field's parent: records the notifications the field sends it.
class Parent : public ui::WindowImpl {
public:
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM, LRESULT&, bool&) override {
        if (message == controls::UWM_EDIT_CHANGED || message == controls::UWM_EDIT_PAINT) {
            received.push_back({message, reinterpret_cast<HWND>(wParam)});
        }
    }
    int Count(UINT message, HWND from) const {
        int count = 0;
        for (const auto& [m, w] : received) {
            count += m == message && w == from ? 1 : 0;
        }
        return count;
    }
    std::vector<std::pair<UINT, HWND>> received;
};

class RichEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RichEditCtrl::LoadLibrary());
        ui::WindowClassInfo windowClass{L"RichEditTestParent"};
        ui::WindowCreateInfo info;
        info.style = WS_POPUP | WS_CLIPCHILDREN;
        info.x = 100;
        info.y = 100;
        info.width = 400;
        info.height = 200;
        ASSERT_TRUE(parent_.Create(windowClass, info));
        HWND edit = CreateWindowExW(0, L"RichEdit20W", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 0, 400, 200,
                                    parent_.Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(field_.Attach(edit));
    }
    void TearDown() override {
        if (parent_.Exists()) {
            ShowWindow(parent_.Handle(), SW_HIDE);
            parent_.Destroy();
        }
    }
    HWND Edit() const { return field_.Handle(); }
    CHARRANGE Selection() const {
        CHARRANGE range{};
        SendMessageW(Edit(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
        return range;
    }
    void Type(wchar_t ch) {
        const WPARAM key = static_cast<WPARAM>(VkKeyScanW(ch) & 0xFF);
        SendMessageW(Edit(), WM_KEYDOWN, key, 1);
        SendMessageW(Edit(), WM_CHAR, ch, 1);
        SendMessageW(Edit(), WM_KEYUP, key, 0xC0000001);
    }

    Parent parent_;
    RichEditCtrl field_;
};

TEST_F(RichEditTest, AttachSetsUpTheControl) {
    EXPECT_EQ(SendMessageW(Edit(), EM_GETLIMITTEXT, 0, 0), 1024000);
    EXPECT_NE(SendMessageW(Edit(), EM_GETEVENTMASK, 0, 0) & ENM_LINK, 0);
    // The margins are not checked: Wine's rich edit neither reports them nor moves the text by them.
}

TEST_F(RichEditTest, SetTextReplacesTheRangeOrClearsWithoutText) {
    struct Case {
        const wchar_t* text;
        LONG start;
        LONG end;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"new", 0, -1, L"new"},         // the whole text
        {L"XY", 2, 5, L"heXY world"},    // a range replaced
        {L"", 0, 6, L"world"},           // an empty text removes the range
        {L"!", 11, 11, L"hello world!"}, // inserted at the end
        {nullptr, 2, 5, L""},            // no text: everything goes, whatever the range
        {nullptr, 0, 0, L""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(field_.SetText(L"hello world"));
        EXPECT_TRUE(field_.SetText(c.text, c.start, c.end));
        EXPECT_EQ(field_.GetText(), c.expected) << (c.text ? c.text : L"(none)") << " " << c.start << ".." << c.end;
    }
}

TEST_F(RichEditTest, TextRangesAndCaret) {
    ASSERT_TRUE(field_.SetText(L"hello world", 0, -1, true));
    EXPECT_EQ(Selection().cpMin, 0);
    EXPECT_EQ(Selection().cpMax, 0);
    EXPECT_EQ(field_.GetTextRange(6, 11), L"world");
    EXPECT_EQ(field_.GetTextRange(6, 6), L"");
    EXPECT_EQ(field_.GetTextRange(6, 2), L"");
    // Line breaks count as one character.
    ASSERT_TRUE(field_.SetText(L"ab\r\ncd"));
    EXPECT_EQ(field_.GetTextRange(3, 5), L"cd");
}

COLORREF ColourAt(HWND edit, LONG position) {
    CHARRANGE range{position, position + 1};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return (format.dwEffects & CFE_AUTOCOLOR) != 0 ? CLR_INVALID : format.crTextColor;
}

TEST_F(RichEditTest, ColourAndSize) {
    ASSERT_TRUE(field_.SetText(L"hello world"));
    field_.SetTextColour(RGB(200, 0, 0), 6, 11);
    EXPECT_EQ(ColourAt(Edit(), 0), CLR_INVALID);
    EXPECT_EQ(ColourAt(Edit(), 7), RGB(200, 0, 0));
    field_.SetTextColour(RGB(0, 0, 200));
    EXPECT_EQ(ColourAt(Edit(), 0), RGB(0, 0, 200));
    EXPECT_EQ(ColourAt(Edit(), 7), RGB(0, 0, 200));

    // Text put in takes the inserted-text colour; the rest keeps its own.
    field_.SetInsertedTextColour(RGB(96, 96, 96));
    ASSERT_TRUE(field_.SetText(L"XX", 0, 5));
    EXPECT_EQ(field_.GetText(), L"XX world");
    EXPECT_EQ(ColourAt(Edit(), 0), RGB(96, 96, 96));
    EXPECT_EQ(ColourAt(Edit(), 4), RGB(0, 0, 200));

    for (int points : {8, 14, 20}) {
        field_.SetTextSize(points);
        EXPECT_EQ(field_.GetTextSize(), points);
    }
}

TEST_F(RichEditTest, TypingNotifiesTheParent) {
    ASSERT_TRUE(field_.SetText(L""));
    Type(L'a');
    Type(L'b');
    EXPECT_EQ(field_.GetText(), L"ab");
    EXPECT_EQ(parent_.Count(controls::UWM_EDIT_CHANGED, Edit()), 2);
    // A key that types nothing changes nothing.
    SendMessageW(Edit(), WM_KEYDOWN, VK_LEFT, 1);
    SendMessageW(Edit(), WM_KEYUP, VK_LEFT, 0xC0000001);
    EXPECT_EQ(parent_.Count(controls::UWM_EDIT_CHANGED, Edit()), 2);
}

TEST_F(RichEditTest, PaintingTellsTheParentFirst) {
    ShowWindow(parent_.Handle(), SW_SHOWNOACTIVATE);
    InvalidateRect(Edit(), nullptr, TRUE);
    UpdateWindow(Edit());
    PumpMessages();
    EXPECT_GE(parent_.Count(controls::UWM_EDIT_PAINT, Edit()), 1);
}

} // namespace
