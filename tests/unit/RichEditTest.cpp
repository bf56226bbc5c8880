#include <gtest/gtest.h>
#include <windows.h>

#include <richedit.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "controls/RichEditCtrl.h"
#include "settings/Settings.h"
#include "support/FakeHttpServer.h"
#include "support/ServiceFixtures.h"
#include "support/TestWindows.h"
#include "ui/Fonts.h"
#include "ui/WindowImpl.h"

namespace {

using controls::RichEditCtrl;
using testing_support::ClipboardText;
using testing_support::PumpMessages;

// The field's parent: records the notifications the field sends it.
class Parent : public ui::WindowImpl {
public:
    // Records the two field notifications with the sender's handle from wParam. It doesn't mark
    // them as handled.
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
        // RichEdit20W is registered by loading its library, so CreateWindowExW below would fail
        // without this step.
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
        // The wrapper takes over a control that already exists rather than creating one.
        ASSERT_TRUE(field_.Attach(edit));
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT in SetUp has failed, so the parent may not exist.
        // Destroying it destroys the child control as well.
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
    // Plays a whole key press. Messages sent directly don't pass through TranslateMessage, so
    // WM_CHAR has to be sent by hand. The shift state in the high byte of VkKeyScanW is masked
    // off, so for '!' the key messages carry the unshifted key and WM_CHAR brings the character.
    void Type(wchar_t ch) {
        const WPARAM key = static_cast<WPARAM>(VkKeyScanW(ch) & 0xFF);
        SendMessageW(Edit(), WM_KEYDOWN, key, 1);
        SendMessageW(Edit(), WM_CHAR, ch, 1);
        // The lParam is that of a real release: repeat count 1, with the top two bits saying that
        // the key was down and is now going up.
        SendMessageW(Edit(), WM_KEYUP, key, 0xC0000001);
    }

    Parent parent_;
    RichEditCtrl field_;
};

TEST_F(RichEditTest, AttachSetsUpTheControl) {
    EXPECT_EQ(SendMessageW(Edit(), EM_GETLIMITTEXT, 0, 0), 1024000);
    // Without ENM_LINK in its event mask, a rich edit sends no EN_LINK notifications.
    EXPECT_NE(SendMessageW(Edit(), EM_GETEVENTMASK, 0, 0) & ENM_LINK, 0);
    // The margins are not checked: Wine's rich edit neither reports them nor moves the text by them.
}

// An end of -1 reaches to the end of the text. Null and an empty string differ: the empty string
// replaces the given range with nothing, while null ignores the range and clears the field. For
// example, "XY" over 2..5 replaces "llo" in "hello world" and leaves "heXY world".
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
    // The last argument asks for the caret at the start; the two checks below rely on it.
    ASSERT_TRUE(field_.SetText(L"hello world", 0, -1, true));
    EXPECT_EQ(Selection().cpMin, 0);
    EXPECT_EQ(Selection().cpMax, 0);
    EXPECT_EQ(field_.GetTextRange(6, 11), L"world");
    EXPECT_EQ(field_.GetTextRange(6, 6), L"");
    // A range whose end lies before its start yields an empty string instead of being swapped.
    EXPECT_EQ(field_.GetTextRange(6, 2), L"");
    // Line breaks count as one character.
    ASSERT_TRUE(field_.SetText(L"ab\r\ncd"));
    // Counting the break as one character puts 'c' at 3 and 'd' at 4, although they are at 4 and 5
    // in the string passed in.
    EXPECT_EQ(field_.GetTextRange(3, 5), L"cd");
}

COLORREF ColourAt(HWND edit, LONG position) {
    // Reads the colour by selecting a single character, so the caller's selection is lost.
    CHARRANGE range{position, position + 1};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    // With the automatic colour set, crTextColor holds no usable value; CLR_INVALID stands for "no
    // colour of its own".
    return (format.dwEffects & CFE_AUTOCOLOR) != 0 ? CLR_INVALID : format.crTextColor;
}

TEST_F(RichEditTest, ColourAndSize) {
    ASSERT_TRUE(field_.SetText(L"hello world"));
    // Colours "world" alone, so position 0 still reports the automatic colour. The call without a
    // range further down covers the whole text.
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
    // "XX" replaced the five characters of "hello", so position 4 is now the 'o' of "world", which
    // was blue before the replacement.
    EXPECT_EQ(ColourAt(Edit(), 4), RGB(0, 0, 200));

    for (int points : {8, 14, 20}) {
        field_.SetTextSize(points);
        EXPECT_EQ(field_.GetTextSize(), points);
    }
}

// The face each character of the field is drawn in, as the control's character format names it.
std::wstring FaceAt(HWND edit, LONG position) {
    CHARRANGE range{position, position + 1};
    SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    SendMessageW(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format.szFaceName;
}

// Wine's rich edit draws a character only from its run's face, never from a linked font: every
// character must stand in a face that has it, and Latin text in the field's own face.
TEST_F(RichEditTest, EveryCharacterStandsInAFaceThatHasIt) {
    SendMessageW(Edit(), WM_SETFONT, reinterpret_cast<WPARAM>(ui::DialogFont()), FALSE);
    const std::wstring own = field_.GetFaceName();
    const auto check = [&](const std::wstring& what) {
        const std::wstring text = field_.GetText();
        for (LONG i = 0; i < static_cast<LONG>(text.size()); ++i) {
            if (text[i] <= L' ') {
                continue;
            }
            const std::wstring face = FaceAt(Edit(), i);
            const std::wstring character(1, text[i]);
            EXPECT_NE(ui::GlyphsInFace(face, character)[0], 0xFFFF)
                << what << ": " << i << " in " << testing::PrintToString(face);
            if (text[i] < 0x2E80) {
                EXPECT_EQ(face, own) << what << ": " << i;
            }
        }
    };
    ASSERT_TRUE(field_.SetText(L"Chinese \x7b80\x4f53\x4e2d\x6587, \x4e2d \x6587. Cyrillic \x0420\x0443\x0441"));
    check(L"set");
    EXPECT_NE(FaceAt(Edit(), 8), own) << "Tahoma has no Chinese: the test proves nothing";

    // Text typed after Chinese takes the field's face again, and a new font keeps the stand-ins.
    SendMessageW(Edit(), EM_SETSEL, 12, 12);
    Type(L'x');
    check(L"typed");
    SendMessageW(Edit(), WM_SETFONT, reinterpret_cast<WPARAM>(ui::DialogFont()), FALSE);
    check(L"new font");
    ASSERT_TRUE(field_.SetText(L"\x7b80\x4f53", 0, 7));
    check(L"replaced");
}

TEST_F(RichEditTest, TypingNotifiesTheParent) {
    ASSERT_TRUE(field_.SetText(L""));
    Type(L'a');
    Type(L'b');
    EXPECT_EQ(field_.GetText(), L"ab");
    // One notification for each typed character; the SetText before them added none.
    EXPECT_EQ(parent_.Count(controls::UWM_EDIT_CHANGED, Edit()), 2);
    // A key that types nothing changes nothing.
    SendMessageW(Edit(), WM_KEYDOWN, VK_LEFT, 1);
    SendMessageW(Edit(), WM_KEYUP, VK_LEFT, 0xC0000001);
    EXPECT_EQ(parent_.Count(controls::UWM_EDIT_CHANGED, Edit()), 2);

    // Releasing V with Ctrl down (a paste) counts as a change; C (a copy) does not.
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE saved = keys[VK_CONTROL];
    // The high bit marks a key as down. Sent key messages don't change the keyboard state, so it
    // is set by hand and restored after the loop, or the following tests would run with Ctrl held.
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    for (WPARAM key : {WPARAM('C'), WPARAM('V')}) {
        SendMessageW(Edit(), WM_KEYDOWN, key, 1);
        SendMessageW(Edit(), WM_KEYUP, key, 0xC0000001);
    }
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    EXPECT_EQ(parent_.Count(controls::UWM_EDIT_CHANGED, Edit()), 3);
}

TEST_F(RichEditTest, PaintingTellsTheParentFirst) {
    // A hidden window gets no WM_PAINT, so the parent has to be shown, here without taking the
    // activation.
    ShowWindow(parent_.Handle(), SW_SHOWNOACTIVATE);
    InvalidateRect(Edit(), nullptr, TRUE);
    UpdateWindow(Edit());
    PumpMessages();
    // At least one, because showing the window can cause paints of its own besides the forced one.
    EXPECT_GE(parent_.Count(controls::UWM_EDIT_PAINT, Edit()), 1);
}

// One entry of a menu as the user sees it.
struct MenuEntry {
    UINT id;
    std::wstring text; // empty for a separator
    bool greyed;
    // Lets EXPECT_EQ compare whole vectors of entries.
    bool operator==(const MenuEntry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the entries when two
// menus differ.
void PrintTo(const MenuEntry& entry, std::ostream* out) {
    *out << entry.id << " '" << testing::PrintToString(entry.text) << "'" << (entry.greyed ? " greyed" : "");
}

std::vector<MenuEntry> ReadMenu(HMENU menu) {
    std::vector<MenuEntry> entries;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[256] = {};
        // Built anew for each item, because GetMenuItemInfoW overwrites cch with the length of the
        // text it found.
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = 255;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        const bool separator = (info.fType & MFT_SEPARATOR) != 0;
        // Separators are reduced to id 0, no text and not greyed, so expectations can list them
        // without knowing their real ids or states.
        entries.push_back(
            {separator ? 0 : info.wID, separator ? L"" : text, !separator && (info.fState & MFS_GRAYED) != 0});
    }
    return entries;
}

TEST_F(RichEditTest, ContextMenuEntriesFollowTheSelection) {
    const bool canPaste = SendMessageW(Edit(), EM_CANPASTE, 0, 0) != 0;
    struct Case {
        const wchar_t* text;
        LONG start;
        LONG end;
        bool typed;            // a character typed at the end, so that there is something to undo
        const wchar_t* search; // the web-search entry, null when there is none
    };
    const Case cases[] = {
        {L"hello world", 0, 0, false, nullptr},
        {L"hello world", 3, 3, true, nullptr},
        {L"hello world", 6, 11, false, L"Web Search for 'world'"},
        {L"  padded  ", 0, 10, false, L"Web Search for 'padded'"},
        {L"abcdefghijklmnopqrstuvwx", 0, 24, false, L"Web Search for 'abcdefghijklmnopqrstuvwx'"},
        {L"abcdefghijklmnopqrstuvwxyz", 0, 26, true, L"Web Search for 'abcdefghijklmnopqrstuvwx...'"},
        // The selection is the user's text: its percent signs are never read as places.
        {L"50%1 off %%", 0, 11, false, L"Web Search for '50%1 off %%'"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(field_.SetText(c.text));
        SendMessageW(Edit(), EM_EMPTYUNDOBUFFER, 0, 0);
        if (c.typed) {
            SendMessageW(Edit(), EM_SETSEL, -1, -1);
            Type(L'!');
        }
        SendMessageW(Edit(), EM_SETSEL, c.start, c.end);
        const bool selected = c.end > c.start;
        std::vector<MenuEntry> expected = {
            {controls::kRichEditUndo, L"Undo", !c.typed},        {0, L"", false},
            {controls::kRichEditCut, L"Cut", !selected},         {controls::kRichEditCopy, L"Copy", !selected},
            {controls::kRichEditPaste, L"Paste", !canPaste},     {0, L"", false},
            {controls::kRichEditSelectAll, L"SelectAll", false},
        };
        if (c.search != nullptr) {
            expected.push_back({0, L"", false});
            expected.push_back({controls::kRichEditWebSearch, c.search, false});
        }
        HMENU menu = field_.ContextMenu().Build();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(ReadMenu(menu), expected) << c.text << " " << c.start << ".." << c.end;
        DestroyMenu(menu);
    }
}

TEST_F(RichEditTest, ContextMenuCommands) {
    ASSERT_TRUE(field_.SetText(L"hello world", 0, -1, true));
    field_.ContextMenu().Run(controls::kRichEditSelectAll);
    EXPECT_EQ(Selection().cpMin, 0);
    EXPECT_GE(Selection().cpMax, 11); // the multi-line control also selects its final paragraph mark

    SendMessageW(Edit(), EM_EMPTYUNDOBUFFER, 0, 0);
    SendMessageW(Edit(), EM_SETSEL, -1, -1);
    Type(L'!');
    ASSERT_EQ(field_.GetText(), L"hello world!");
    field_.ContextMenu().Run(controls::kRichEditUndo);
    EXPECT_EQ(field_.GetText(), L"hello world");

    // The web search goes to the window that owns the field's window (the application window).
    class Application : public ui::WindowImpl {
    public:
        void ProcessMessage(UINT message, WPARAM, LPARAM, LRESULT&, bool& handled) override {
            if (message == controls::UWM_WEB_SEARCH_SELECTION) {
                ++searches;
                handled = true;
            }
        }
        int searches = 0;
    } application;
    ui::WindowCreateInfo info;
    info.style = WS_POPUP;
    ASSERT_TRUE(application.Create(ui::WindowClassInfo{L"WebSearchOwner"}, info));
    // Without an owner nothing is posted, not even to the field's own window.
    field_.ContextMenu().Run(controls::kRichEditWebSearch);
    PumpMessages();
    EXPECT_EQ(application.searches, 0);
    SetWindowLongPtrW(parent_.Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(application.Handle()));
    field_.ContextMenu().Run(controls::kRichEditWebSearch);
    EXPECT_EQ(application.searches, 0); // posted, not sent
    PumpMessages();
    EXPECT_EQ(application.searches, 1);
    SetWindowLongPtrW(parent_.Handle(), GWLP_HWNDPARENT, 0);
    // A field of an unowned window (the main window) is told where its searches go.
    field_.ContextMenu().SendSearchesTo(application.Handle());
    field_.ContextMenu().Run(controls::kRichEditWebSearch);
    PumpMessages();
    EXPECT_EQ(application.searches, 2);
    field_.ContextMenu().SendSearchesTo(nullptr);
    application.Destroy();
}

// The control's own copy needs the OLE clipboard, which the program's threads (multithreaded apartment) cannot use.
TEST_F(RichEditTest, CopyAndCutPutTheSelectionOnTheClipboardFromMenuAndKeys) {
    ASSERT_TRUE(field_.SetText(L"alpha beta gamma", 0, -1, true));
    SendMessageW(Edit(), EM_SETSEL, 6, 10);
    field_.ContextMenu().Run(controls::kRichEditCopy);
    EXPECT_EQ(ClipboardText(), L"beta");

    // Ctrl+C as the capture of a selection sends it.
    BYTE keys[256] = {};
    ASSERT_TRUE(GetKeyboardState(keys));
    BYTE pressed[256];
    std::copy(std::begin(keys), std::end(keys), std::begin(pressed));
    pressed[VK_CONTROL] = 0x80;
    SendMessageW(Edit(), EM_SETSEL, 0, 5);
    ASSERT_TRUE(SetKeyboardState(pressed));
    SendMessageW(Edit(), WM_KEYDOWN, 'C', 1);
    ASSERT_TRUE(SetKeyboardState(keys));
    EXPECT_EQ(ClipboardText(), L"alpha");
    EXPECT_EQ(field_.GetText(), L"alpha beta gamma");

    SendMessageW(Edit(), EM_SETSEL, 10, 16);
    field_.ContextMenu().Run(controls::kRichEditCut);
    EXPECT_EQ(ClipboardText(), L" gamma");
    EXPECT_EQ(field_.GetText(), L"alpha beta");

    // Nothing selected: the clipboard keeps what it had.
    SendMessageW(Edit(), EM_SETSEL, 3, 3);
    field_.ContextMenu().Run(controls::kRichEditCopy);
    EXPECT_EQ(ClipboardText(), L" gamma");
}

TEST_F(RichEditTest, PointingAtALinkFocusesTheField) {
    HWND other = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent_.Handle(), nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    // Focus starts on another child, otherwise the final check would pass without the notification
    // doing anything.
    SetFocus(other);
    ASSERT_EQ(GetFocus(), other);
    ENLINK link{};
    link.nmhdr = {Edit(), 0, EN_LINK};
    link.msg = WM_MOUSEMOVE;
    // A rich edit normally sends this to its parent; here the field itself receives it directly.
    SendMessageW(Edit(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&link));
    EXPECT_EQ(GetFocus(), Edit());
    DestroyWindow(other);
}

TEST(RichEditLinks, OnlyWebAndMailAddressesOpen) {
    struct Case {
        const wchar_t* link;
        const wchar_t* opened; // null: refused
    };
    const Case cases[] = {
        {L"http://example.com/a?b=c", L"http://example.com/a?b=c"},
        {L"HTTPS://example.com", L"HTTPS://example.com"},
        {L"mailto:someone@example.com", L"mailto:someone@example.com"},
        {L"www.example.com", L"http://www.example.com"},
        {L"WWW.Example.com/path", L"http://WWW.Example.com/path"},
        {L"www.example.com:8080/x", L"http://www.example.com:8080/x"},
        {L"file:///C:/Windows/system32/calc.exe", nullptr},
        {L"ftp://example.com", nullptr},
        {L"javascript:alert(1)", nullptr},
        {L"shell:startup", nullptr},
        {L"news:comp.lang", nullptr},
        {L"example.com", nullptr},
        {L"C:\\Windows\\notepad.exe", nullptr},
        {L"http://", nullptr},
        {L"www.example.com\" x.exe", nullptr},
        {L"", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::wstring> opened = controls::LinkAddressToOpen(c.link);
        if (c.opened == nullptr) {
            EXPECT_FALSE(opened.has_value()) << c.link;
        } else {
            // The fallback text makes a refused link show up as a readable mismatch.
            EXPECT_EQ(opened.value_or(L"(refused)"), c.opened) << c.link;
        }
    }
}

// Spelling: the checker asks no host in these tests; the marks are given as a check would give them.
class RichEditSpellingTest : public RichEditTest {
protected:
    void SetUp() override {
        settings::GetSettings().spellHost.clear();
        RichEditTest::SetUp();
        ASSERT_TRUE(field_.SetText(L"teh cat sat on teh mat"));
        ASSERT_TRUE(field_.Spelling().Enable(true));
        field_.Spelling().Mark({{0, 3, 1, {L"the", L"tea"}}, {8, 11, 0, {}}});
    }
    std::vector<std::wstring> SpellingEntries(LONG position) {
        HMENU menu = field_.ContextMenu().Build(position);
        std::vector<std::wstring> entries;
        for (const MenuEntry& entry : ReadMenu(menu)) {
            if (entry.id == controls::kRichEditUndo) {
                break;
            }
            entries.push_back(entry.id == 0 ? L"-" : std::to_wstring(entry.id) + L" " + entry.text);
        }
        DestroyMenu(menu);
        return entries;
    }
};

TEST_F(RichEditSpellingTest, MenuOffersTheSuggestionsOfTheMarkUnderTheCursor) {
    using Entries = std::vector<std::wstring>;
    EXPECT_EQ(SpellingEntries(0), (Entries{L"3100 the", L"3101 tea", L"-"}));
    EXPECT_EQ(SpellingEntries(3), (Entries{L"3100 the", L"3101 tea", L"-"}));
    EXPECT_EQ(SpellingEntries(9), (Entries{L"3099 No suggestions", L"-"}));
    EXPECT_EQ(SpellingEntries(5), Entries{});
    EXPECT_EQ(SpellingEntries(-1), Entries{});
    ASSERT_TRUE(field_.Spelling().Enable(false));
    EXPECT_TRUE(field_.Spelling().Marks().empty());
    EXPECT_EQ(SpellingEntries(0), Entries{});
}

TEST_F(RichEditSpellingTest, TypingRemovesTheMarksUntilTheNextCheck) {
    SendMessageW(Edit(), WM_KEYDOWN, VK_LEFT, 1);
    SendMessageW(Edit(), WM_KEYUP, VK_LEFT, 0xC0000001);
    EXPECT_EQ(field_.Spelling().Marks().size(), 2u);
    SendMessageW(Edit(), EM_SETSEL, -1, -1);
    Type(L'x');
    EXPECT_TRUE(field_.Spelling().Marks().empty());
}

TEST_F(RichEditSpellingTest, SettingTheWholeTextRemovesTheMarks) {
    // A part set: the mark before it holds, the one whose word moved does not.
    ASSERT_TRUE(field_.SetText(L"X", 4, 7));
    ASSERT_EQ(field_.Spelling().Marks().size(), 1u);
    EXPECT_EQ(field_.Spelling().Marks()[0].start, 0);
    ASSERT_TRUE(field_.SetText(L"new text"));
    EXPECT_TRUE(field_.Spelling().Marks().empty());
}

TEST_F(RichEditSpellingTest, ChoosingASuggestionReplacesTheWord) {
    DestroyMenu(field_.ContextMenu().Build(9));
    field_.ContextMenu().Run(controls::kRichEditNoSuggestions);
    EXPECT_EQ(field_.GetText(), L"teh cat sat on teh mat");
    EXPECT_EQ(field_.Spelling().Marks().size(), 2u);
    EXPECT_EQ(parent_.Count(controls::UWM_EDIT_CHANGED, Edit()), 0);

    DestroyMenu(field_.ContextMenu().Build(1));
    field_.ContextMenu().Run(controls::kRichEditFirstSuggestion + 1);
    EXPECT_EQ(field_.GetText(), L"tea cat sat on teh mat");
    EXPECT_TRUE(field_.Spelling().Marks().empty());
    EXPECT_EQ(parent_.Count(controls::UWM_EDIT_CHANGED, Edit()), 1);
    // The menu's choice is used once: a second command finds no mark.
    field_.ContextMenu().Run(controls::kRichEditFirstSuggestion);
    EXPECT_EQ(field_.GetText(), L"tea cat sat on teh mat");
}

// Edits that start no check must not leave a mark under other characters, nor let a suggestion
// overwrite whatever now stands where its word was.
TEST_F(RichEditSpellingTest, MarksHoldOnlyWhileTheirWordsStandWhereTheyWereFound) {
    const struct {
        const char* name;
        std::function<void(HWND)> edit;
        std::wstring text;
        std::vector<LONG> marksLeft; // the starts of the marks that still hold
    } cases[] = {
        {"a paste before the words",
         [](HWND edit) {
             SendMessageW(edit, EM_SETSEL, 0, 0);
             SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"ab "));
         },
         L"ab teh cat sat on teh mat",
         {}},
        {"Enter at the start",
         [this](HWND edit) {
             SendMessageW(edit, EM_SETSEL, 0, 0);
             Type(L'\r');
         },
         L"\rteh cat sat on teh mat",
         {}},
        {"a part of the text set between the words",
         [](HWND edit) {
             SendMessageW(edit, EM_SETSEL, 4, 7);
             SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"dog"));
         },
         L"teh dog sat on teh mat",
         {0, 8}},
        {"punctuation after the last mark",
         [this](HWND edit) {
             SendMessageW(edit, EM_SETSEL, -1, -1);
             Type(L'.');
         },
         L"teh cat sat on teh mat.",
         {0, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(field_.SetText(L"teh cat sat on teh mat"));
        field_.Spelling().Mark({{0, 3, 1, {L"the", L"tea"}}, {8, 11, 0, {}}});
        c.edit(Edit());
        ASSERT_EQ(field_.GetText(), c.text);
        std::vector<LONG> left;
        for (const spelling::SpellResult& mark : field_.Spelling().Marks()) {
            left.push_back(mark.start);
        }
        EXPECT_EQ(left, c.marksLeft);
        // Where "teh" stood and where it stands now, the menu offers no suggestion that no mark holds.
        for (const LONG position : {1, 4}) {
            DestroyMenu(field_.ContextMenu().Build(position));
            field_.ContextMenu().Run(controls::kRichEditFirstSuggestion);
        }
        const bool firstHolds = !c.marksLeft.empty() && c.marksLeft[0] == 0;
        EXPECT_EQ(field_.GetText(), firstHolds ? L"the" + c.text.substr(3) : c.text);
    }
}

TEST_F(RichEditSpellingTest, ASuggestionChosenAfterAnEditReplacesNothing) {
    DestroyMenu(field_.ContextMenu().Build(1));
    // The menu was open on "teh"; meanwhile another program's paste moved the word.
    SendMessageW(Edit(), EM_SETSEL, 0, 0);
    SendMessageW(Edit(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"ab "));
    field_.ContextMenu().Run(controls::kRichEditFirstSuggestion);
    EXPECT_EQ(field_.GetText(), L"ab teh cat sat on teh mat");
}

// Counts the pixels of a colour in the rows just below the characters start..end.
int CountBelow(HWND edit, LONG start, LONG end, COLORREF colour) {
    POINTL from{}, to{};
    // Rich edit controls take a pointer to the point in wParam and the character index in lParam,
    // unlike the plain edit control.
    SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&from), start);
    SendMessageW(edit, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&to), end);
    HDC dc = GetDC(edit);
    int count = 0;
    // The rows begin at the top of the character, so the letters are scanned too. The count is
    // meaningful because the text isn't drawn in the colours looked for.
    for (LONG y = from.y; y < from.y + 40; ++y) {
        for (LONG x = from.x; x < to.x; ++x) {
            count += GetPixel(dc, x, y) == colour ? 1 : 0;
        }
    }
    ReleaseDC(edit, dc);
    return count;
}

TEST_F(RichEditSpellingTest, MarksAreDrawnAsWavyLinesUnderTheirWords) {
    constexpr COLORREF kSure = RGB(255, 0, 255);
    constexpr COLORREF kUnsure = RGB(0, 0, 128);
    ShowWindow(parent_.Handle(), SW_SHOWNOACTIVATE);
    RedrawWindow(Edit(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    PumpMessages();
    EXPECT_GT(CountBelow(Edit(), 0, 3, kSure), 4);
    EXPECT_GT(CountBelow(Edit(), 8, 11, kUnsure), 4);
    EXPECT_EQ(CountBelow(Edit(), 4, 7, kSure) + CountBelow(Edit(), 4, 7, kUnsure), 0); // "cat" is unmarked

    field_.Spelling().ClearMarks();
    RedrawWindow(Edit(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    PumpMessages();
    EXPECT_EQ(CountBelow(Edit(), 0, 3, kSure), 0);
}

// Pumps messages until the condition holds or the time runs out.
template <typename Condition> bool PumpUntil(Condition condition, DWORD timeoutMs) {
    // The condition is tried once more after the loop, so a result that arrives during the last
    // wait still counts. The last pump and sleep can run a little past the deadline.
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition() && GetTickCount64() < deadline) {
        PumpMessages();
        Sleep(20);
    }
    return condition();
}

// A spelling server whose reply marks "teh" at the start, after 600 ms.
class RichEditSlowCheckTest : public RichEditTest {
protected:
    void SetUp() override {
        RichEditTest::SetUp();
        ASSERT_TRUE(server_.Start());
        net::ConnectionSettings connection;
        connection.proxyType = net::ProxyType::Direct;
        connection.timeout = 5000;
        testing_support::SetServiceConnection(connection);
        settings::GetSettings().spellHost = server_.Host();
        testing_support::FakeReply reply;
        reply.headers = {{"Content-Type", "text/xml; charset=UTF-8"}};
        reply.body = "<?xml version=\"1.0\"?><spellresult error=\"0\"><c o=\"0\" l=\"3\" s=\"1\">the</c></spellresult>";
        reply.delayMs = 600;
        server_.SetReply("/tbproxy/spell", reply);
    }
    void TearDown() override {
        settings::GetSettings().spellHost.clear();
        RichEditTest::TearDown();
    }

    testing_support::SettingsCopyGuard guard_;
    testing_support::FakeHttpServer server_;
};

TEST_F(RichEditSlowCheckTest, ACheckThatEndsAfterSpellingWasTurnedOffMarksNothing) {
    ASSERT_TRUE(field_.SetText(L"teh cat"));
    ASSERT_TRUE(field_.Spelling().Enable(true));
    ASSERT_TRUE(PumpUntil([&] { return server_.Requests().size() == 1; }, 3000));
    ASSERT_TRUE(field_.Spelling().Enable(false));
    SendMessageW(Edit(), EM_SETSEL, -1, -1);
    Type(L's');
    ASSERT_TRUE(PumpUntil([&] { return !field_.Spelling().IsChecking(); }, 5000));
    // The results it posts just after are handled, and would start a check of the changed text.
    PumpUntil([] { return false; }, 200);
    EXPECT_FALSE(field_.Spelling().IsChecking());
    EXPECT_TRUE(field_.Spelling().Marks().empty());
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(RichEditSlowCheckTest, TypingDuringACheckRechecksWhenTheStaleResultsArrive) {
    testing_support::FakeHttpServer& server = server_;
    ASSERT_TRUE(field_.SetText(L"teh cat"));
    ASSERT_TRUE(field_.Spelling().Enable(true));
    // The first check starts a second after spelling was turned on.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }, 3000));
    SendMessageW(Edit(), EM_SETSEL, -1, -1);
    Type(L's');
    // Its results are stale by the time they come: they are not shown, and the field checks again.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 2; }, 5000));
    EXPECT_TRUE(field_.Spelling().Marks().empty());
    ASSERT_TRUE(PumpUntil([&] { return !field_.Spelling().Marks().empty(); }, 5000));
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_NE(server.Requests()[1].body.find("teh cats"), std::string::npos);
    EXPECT_EQ(field_.Spelling().Marks()[0].suggestions, std::vector<std::wstring>{L"the"});
}

TEST(RichEditCompletion, TheWordAfterTheLastDelimiterBeforeTheCaret) {
    struct Case {
        const wchar_t* lineToCaret;
        std::optional<size_t> start;
    };
    // In "the quick bro" the last delimiter is the space at 9, so the word starts at 10; in
    // "f(x,y" it is the comma at 3, giving 4. Apostrophes and hyphens don't delimit, so "don't-st"
    // is one word from 0. There is no word when the text is empty or ends in a delimiter.
    const Case cases[] = {
        {L"the quick bro", 10}, {L"bro", 0},           {L"the quick ", std::nullopt},
        {L"", std::nullopt},    {L"f(x,y", 4},         {L"a\tb", 2},
        {L"say \"hel", 5},      {L"{a;b}c.d", 7},      {L"end.", std::nullopt},
        {L"(", std::nullopt},   {L"x}", std::nullopt}, {L"don't-st", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controls::CompletionWordStart(c.lineToCaret), c.start) << c.lineToCaret;
    }
}

// Completions come from a fake suggestion service answering [q, [q + "2", q + "1"]].
TEST_F(RichEditTest, CtrlSpaceOffersTheServicesWordsAndEnterReplacesTheWord) {
    testing_support::SettingsCopyGuard guard;
    testing_support::FakeHttpServer server;
    ASSERT_TRUE(server.Start());
    net::ConnectionSettings connection;
    connection.proxyType = net::ProxyType::Direct;
    connection.timeout = 5000;
    testing_support::SetServiceConnection(connection);
    server.SetHandler([](const testing_support::RecordedRequest& request) {
        const std::string query = request.Query();
        const size_t q = query.find("q=");
        const std::string word = q == std::string::npos ? "" : query.substr(q + 2);
        testing_support::FakeReply reply;
        reply.body = "[\"" + word + "\",[\"" + word + "2\",\"" + word + "1\"]]";
        reply.headers = {{"Content-Type", "application/json; charset=UTF-8"}};
        return reply;
    });
    const std::wstring savedHost = settings::GetSettings().suggestHost;
    settings::GetSettings().suggestHost = server.Host();
    const auto ctrlSpace = [&] {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        const BYTE saved = keys[VK_CONTROL];
        keys[VK_CONTROL] = 0x80;
        SetKeyboardState(keys);
        SendMessageW(Edit(), WM_CHAR, L' ', 1);
        keys[VK_CONTROL] = saved;
        SetKeyboardState(keys);
    };
    const std::wstring before = L"first line\rthe (quick ";
    ASSERT_TRUE(field_.SetText((before + L"bro and more").c_str()));
    const LONG wordStart = static_cast<LONG>(before.size());
    SendMessageW(Edit(), EM_SETSEL, wordStart + 3, wordStart + 3);

    // Off: nothing is asked.
    ctrlSpace();
    EXPECT_FALSE(field_.Completion().IsVisible());
    EXPECT_EQ(field_.GetText(), before + L"bro and more"); // the space was swallowed

    field_.Completion().Enable(true);
    ctrlSpace();
    EXPECT_EQ(field_.GetText(), before + L"bro and more");
    EXPECT_EQ(field_.Completion().Range().cpMin, wordStart);
    EXPECT_EQ(field_.Completion().Range().cpMax, wordStart + 3);
    ASSERT_TRUE(PumpUntil([&] { return field_.Completion().IsVisible(); }, 5000));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_NE(server.Requests()[0].Query().find("q=bro"), std::string::npos);
    const HWND list = field_.Completion().List().ListHandle();
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
    // The list sits below the word's first character.
    POINTL first{};
    SendMessageW(Edit(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&first), wordStart);
    POINT screen{first.x, first.y};
    ClientToScreen(Edit(), &screen);
    RECT popup{};
    GetWindowRect(field_.Completion().List().Handle(), &popup);
    EXPECT_EQ(popup.left, screen.x);
    EXPECT_GT(popup.top, screen.y);

    // Paging keys go to the list and are swallowed: the caret stays.
    SendMessageW(Edit(), WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(Selection().cpMax, wordStart + 3);

    // Enter takes the selected word in place of exactly the word's characters, caret left alone.
    SendMessageW(Edit(), WM_KEYDOWN, VK_RETURN, 1);
    PumpMessages();
    EXPECT_EQ(field_.GetText(), before + L"bro2 and more");
    EXPECT_FALSE(field_.Completion().IsVisible());
    EXPECT_FALSE(field_.Completion().List().IsRequested());

    // Right after a delimiter there is no word: the list stays hidden and nothing is asked.
    SendMessageW(Edit(), EM_SETSEL, wordStart + 5, wordStart + 5);
    ctrlSpace();
    PumpMessages();
    EXPECT_FALSE(field_.Completion().IsVisible());
    EXPECT_EQ(server.Requests().size(), 1u);

    // A mouse click hides a shown list.
    SendMessageW(Edit(), EM_SETSEL, wordStart + 2, wordStart + 2);
    ctrlSpace();
    ASSERT_TRUE(PumpUntil([&] { return field_.Completion().IsVisible(); }, 5000));
    EXPECT_NE(server.Requests().back().Query().find("q=br"), std::string::npos);
    SendMessageW(Edit(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
    SendMessageW(Edit(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_FALSE(field_.Completion().IsVisible());
    settings::GetSettings().suggestHost = savedHost;
}

} // namespace
