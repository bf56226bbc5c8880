#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>

#include "controls/HotKeyCtrl.h"
#include "controls/HotKeyText.h"
#include "locale/Locale.h"
#include "settings/HotKeyValue.h"
#include "support/TestThread.h"
#include "support/TestWindows.h"

namespace {

constexpr int kEnglish = 17;
constexpr int kGerman = 23;

// The shipped locale of a language, loaded from the source tree.
std::unique_ptr<locale::Locale> ShippedLocale(int language) {
    auto texts = std::make_unique<locale::Locale>(LINGUARIST_SHIPPED_LOCALES);
    EXPECT_TRUE(texts->Load(language)) << language;
    return texts;
}

TEST(HotKeyText, ModifiersNamedKeysFunctionKeysAndDoublePressInTheLocalesWords) {
    const auto english = ShippedLocale(kEnglish);
    const auto german = ShippedLocale(kGerman);
    const auto value = [](uint8_t key, UINT modifiers, bool twice = false) {
        return settings::MakeHotKeyValue(key, static_cast<uint8_t>(modifiers), twice);
    };
    const struct {
        uint16_t value;
        const wchar_t* english;
        const wchar_t* german;
    } cases[] = {
        {0, L"None", L"Keine"},
        {value('Q', MOD_CONTROL), L"Ctrl+Q", L"Strg+Q"},
        // Menus' order whatever the bits' order: Ctrl, Shift, Alt, Win.
        {value('Q', MOD_CONTROL | MOD_SHIFT), L"Ctrl+Shift+Q", L"Strg+Umschalt+Q"},
        {value('7', MOD_WIN | MOD_ALT | MOD_SHIFT | MOD_CONTROL), L"Ctrl+Shift+Alt+Win+7", L"Strg+Umschalt+Alt+Win+7"},
        {value(0, MOD_CONTROL | MOD_ALT), L"Ctrl+Alt", L"Strg+Alt"},
        {value(VK_RETURN, MOD_CONTROL), L"Ctrl+Enter", L"Strg+Eingabe"},
        {value(VK_SPACE, MOD_SHIFT), L"Shift+Space", L"Umschalt+Leertaste"},
        {value(VK_TAB, MOD_ALT), L"Alt+Tab", L"Alt+Tab"},
        {value(VK_ESCAPE, MOD_SHIFT), L"Shift+Esc", L"Umschalt+Esc"},
        {value(VK_BACK, MOD_CONTROL), L"Ctrl+Backspace", L"Strg+Rücktaste"},
        {value(VK_DELETE, MOD_CONTROL | MOD_ALT), L"Ctrl+Alt+Delete", L"Strg+Alt+Entf"},
        {value(VK_INSERT, MOD_SHIFT), L"Shift+Insert", L"Umschalt+Einfg"},
        {value(VK_HOME, MOD_CONTROL), L"Ctrl+Home", L"Strg+Pos1"},
        {value(VK_END, MOD_CONTROL), L"Ctrl+End", L"Strg+Ende"},
        {value(VK_PRIOR, MOD_ALT), L"Alt+Page Up", L"Alt+Bild-auf"},
        {value(VK_NEXT, MOD_ALT), L"Alt+Page Down", L"Alt+Bild-ab"},
        {value(VK_LEFT, MOD_WIN), L"Win+Left Arrow", L"Win+Nach-links"},
        {value(VK_RIGHT, MOD_WIN), L"Win+Right Arrow", L"Win+Nach-rechts"},
        {value(VK_UP, MOD_WIN), L"Win+Up Arrow", L"Win+Nach-oben"},
        {value(VK_DOWN, MOD_WIN), L"Win+Down Arrow", L"Win+Nach-unten"},
        {value(VK_PAUSE, MOD_CONTROL), L"Ctrl+Pause", L"Strg+Pause"},
        {value(VK_SNAPSHOT, MOD_ALT), L"Alt+Print Screen", L"Alt+Druck"},
        {value(VK_NUMLOCK, MOD_SHIFT), L"Shift+Num Lock", L"Umschalt+Num-Feststell"},
        {value(VK_SCROLL, MOD_CONTROL), L"Ctrl+Scroll Lock", L"Strg+Rollen"},
        {value(VK_CAPITAL, MOD_CONTROL), L"Ctrl+Caps Lock", L"Strg+Feststell"},
        {value(VK_APPS, MOD_SHIFT), L"Shift+Menu", L"Umschalt+Menü"},
        {value(VK_F1, 0), L"F1", L"F1"},
        {value(VK_F12, MOD_CONTROL), L"Ctrl+F12", L"Strg+F12"},
        {value(VK_F24, MOD_SHIFT), L"Shift+F24", L"Umschalt+F24"},
        {value(VK_NUMPAD5, MOD_CONTROL), L"Ctrl+Num 5", L"Strg+Num 5"},
        {value(VK_MULTIPLY, MOD_ALT), L"Alt+Num *", L"Alt+Num *"},
        {value(VK_DIVIDE, MOD_ALT), L"Alt+Num /", L"Alt+Num /"},
        {value(0, MOD_CONTROL, true), L"Ctrl twice", L"Zweimal Strg"},
        {value(0, MOD_SHIFT | MOD_CONTROL, true), L"Ctrl+Shift twice", L"Zweimal Strg+Umschalt"},
        {value(VK_F7, MOD_ALT, true), L"Alt+F7 twice", L"Zweimal Alt+F7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(controls::HotKeyText(c.value, *english), c.english) << std::hex << c.value;
        EXPECT_EQ(controls::HotKeyText(c.value, *german), c.german) << std::hex << c.value;
    }
}

TEST(HotKeyText, CharacterKeysShowTheLayoutsCharacterAndKeysWithoutOneStillReadApart) {
    const auto german = ShippedLocale(kGerman);
    HKL layout = GetKeyboardLayout(0);
    for (UINT key : {UINT{'A'}, UINT{'Q'}, UINT{'Z'}, UINT{'0'}, UINT{'9'}, UINT{VK_OEM_1}, UINT{VK_OEM_PLUS},
                     UINT{VK_OEM_COMMA}, UINT{VK_OEM_MINUS}, UINT{VK_OEM_2}, UINT{VK_OEM_4}, UINT{VK_OEM_7}}) {
        // What the key types without modifiers, as the layout's own translation gives it.
        BYTE state[256] = {};
        wchar_t typed[8] = {};
        const int count = ToUnicodeEx(key, MapVirtualKeyExW(key, MAPVK_VK_TO_VSC, layout), state, typed, 8, 0, layout);
        if (count != 1) {
            continue; // a dead key or none on this layout
        }
        CharUpperBuffW(typed, 1);
        EXPECT_EQ(controls::KeyName(static_cast<uint8_t>(key), *german), std::wstring(1, typed[0])) << key;
        EXPECT_EQ(
            controls::HotKeyText(settings::MakeHotKeyValue(static_cast<uint8_t>(key), MOD_CONTROL, false), *german),
            L"Strg+" + std::wstring(1, typed[0]))
            << key;
    }
    // Keys that type nothing and that the locale does not name: something to read, and not the same for two keys.
    const std::wstring back = controls::KeyName(VK_BROWSER_BACK, *german);
    const std::wstring forward = controls::KeyName(VK_BROWSER_FORWARD, *german);
    EXPECT_FALSE(back.empty());
    EXPECT_FALSE(forward.empty());
    EXPECT_NE(back, forward);
}

class HotKeyField : public testing::Test {
protected:
    void SetUp() override {
        edit_ = window_.AddChild(L"EDIT", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, {10, 10, 290, 34});
        ASSERT_NE(edit_, nullptr);
        ASSERT_TRUE(field_.Attach(edit_));
    }

    void TearDown() override { Hold({}); }

    // The keys this thread believes down, as GetKeyState reads them.
    static void Hold(std::initializer_list<int> keys) {
        BYTE state[256] = {};
        for (int key : keys) {
            state[key] = 0x80;
        }
        SetKeyboardState(state);
    }

    void Press(UINT key, bool extended = false) {
        const LPARAM flags = extended ? (1 << 24) : 0;
        const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
        SendMessageW(edit_, WM_KEYDOWN, key, 1 | scan | flags);
        SendMessageW(edit_, WM_KEYUP, key, 1 | scan | flags | (1 << 30) | (1u << 31));
    }

    std::wstring Text() const {
        wchar_t text[128] = {};
        GetWindowTextW(edit_, text, 128);
        return text;
    }

    testing_support::TestWindow window_;
    HWND edit_ = nullptr;
    controls::HotKeyCtrl field_;
};

TEST_F(HotKeyField, ShowsCombinationsAsMenusWriteThem) {
    // The test program loads no locale: the texts are the string table's English ones.
    EXPECT_EQ(Text(), L"None");

    Hold({VK_CONTROL, VK_SHIFT});
    Press('T');
    EXPECT_EQ(Text(), L"Ctrl+Shift+T");
    EXPECT_EQ(field_.GetValue(), settings::MakeHotKeyValue('T', MOD_CONTROL | MOD_SHIFT, false));

    // Nothing is typed into the field.
    SendMessageW(edit_, WM_CHAR, L'x', 1);
    EXPECT_EQ(Text(), L"Ctrl+Shift+T");

    // Escape (and the other clearing keys) empty it.
    for (UINT key : {VK_ESCAPE, VK_BACK, VK_DELETE, VK_RETURN}) {
        Hold({VK_MENU});
        Press(VK_F7);
        ASSERT_NE(field_.GetValue(), 0);
        Hold({});
        Press(key);
        EXPECT_EQ(field_.GetValue(), 0) << key;
        EXPECT_EQ(Text(), L"None") << key;
    }

    // A value set from the settings shows the same way, through the one function that writes hot keys.
    field_.SetValue(settings::MakeHotKeyValue(VK_LEFT, MOD_WIN, false));
    EXPECT_EQ(Text(), L"Win+Left Arrow");
    EXPECT_EQ(Text(), controls::HotKeyText(field_.GetValue()));
}

TEST_F(HotKeyField, TheSameComboTwiceWithinTheDoubleClickTimeIsItsDoubleForm) {
    Hold({VK_CONTROL});
    Press(VK_CONTROL);
    EXPECT_EQ(Text(), L"Ctrl");
    Press(VK_CONTROL);
    EXPECT_EQ(Text(), L"Ctrl twice");
    EXPECT_EQ(field_.GetValue(), settings::MakeHotKeyValue(0, MOD_CONTROL, true));
    // A third press is the single form again.
    Press(VK_CONTROL);
    EXPECT_EQ(Text(), L"Ctrl");

    // Once the double-click time has passed, a second press is a new single press.
    Sleep(GetDoubleClickTime() + 100);
    testing_support::PumpMessages();
    Press(VK_CONTROL);
    EXPECT_EQ(Text(), L"Ctrl");
    EXPECT_FALSE(settings::IsDoublePress(field_.GetValue()));
}

TEST_F(HotKeyField, ACombinationAnotherProgramHoldsFallsBackToNoneOnRelease) {
    // Another thread holds Ctrl+Shift+F9 for as long as the test runs.
    HANDLE registered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    bool holds = false;
    testing_support::TestThread holder([&] {
        holds = RegisterHotKey(nullptr, 1, MOD_CONTROL | MOD_SHIFT, VK_F9) != FALSE;
        SetEvent(registered);
        WaitForSingleObject(done, 10000);
        UnregisterHotKey(nullptr, 1);
    });
    WaitForSingleObject(registered, 10000);
    ASSERT_TRUE(holds);

    Hold({VK_CONTROL, VK_SHIFT});
    Press(VK_F9);
    EXPECT_EQ(Text(), L"None");
    EXPECT_EQ(field_.GetValue(), 0);

    // As the system delivers it: the key's press goes to the holder, the field
    // sees the modifiers go down and the key come up.
    const LPARAM up = 1 | (1 << 30) | (1u << 31);
    Hold({VK_CONTROL});
    SendMessageW(edit_, WM_KEYDOWN, VK_CONTROL, 1);
    Hold({VK_CONTROL, VK_SHIFT});
    SendMessageW(edit_, WM_KEYDOWN, VK_SHIFT, 1);
    EXPECT_EQ(Text(), L"Ctrl+Shift");
    SendMessageW(edit_, WM_KEYUP, VK_F9, up);
    EXPECT_EQ(Text(), L"None");
    // The same with the modifiers let go before the key.
    Hold({VK_CONTROL});
    SendMessageW(edit_, WM_KEYDOWN, VK_CONTROL, 1);
    Hold({VK_CONTROL, VK_SHIFT});
    SendMessageW(edit_, WM_KEYDOWN, VK_SHIFT, 1);
    Hold({VK_CONTROL});
    SendMessageW(edit_, WM_KEYUP, VK_SHIFT, up);
    Hold({});
    SendMessageW(edit_, WM_KEYUP, VK_CONTROL, up);
    EXPECT_EQ(Text(), L"Ctrl+Shift");
    SendMessageW(edit_, WM_KEYUP, VK_F9, up);
    EXPECT_EQ(Text(), L"None");
    Hold({VK_CONTROL, VK_SHIFT});

    // Letting go of a modifier first still tests the whole combination.
    SendMessageW(edit_, WM_KEYDOWN, VK_F9, 1);
    Hold({VK_SHIFT});
    SendMessageW(edit_, WM_KEYUP, VK_CONTROL, up);
    EXPECT_EQ(Text(), L"None");
    Hold({VK_CONTROL, VK_SHIFT});

    // A free one stays, and is free again afterwards (the test released it).
    Press(VK_F10);
    EXPECT_EQ(Text(), L"Ctrl+Shift+F10");
    EXPECT_TRUE(RegisterHotKey(nullptr, 2, MOD_CONTROL | MOD_SHIFT, VK_F10));
    UnregisterHotKey(nullptr, 2);

    SetEvent(done);
    holder.Join();
    CloseHandle(registered);
    CloseHandle(done);
}

// Records the suspension requests a hot-key field sends its owner.
LRESULT CALLBACK RecordSuspension(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == controls::UWM_SUSPEND_HOTKEYS) {
        reinterpret_cast<std::wstring*>(data)->push_back(wParam != FALSE ? L'S' : L'R');
        return 0;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

TEST(HotKeyFieldOwner, GivesUpTheOwnersHotKeysWhileTheFieldHasTheFocus) {
    testing_support::TestWindow window({.style = WS_POPUP | WS_VISIBLE});
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    std::wstring requests;
    ASSERT_TRUE(SetWindowSubclass(owner, &RecordSuspension, 1, reinterpret_cast<DWORD_PTR>(&requests)));
    HWND edit = window.AddChild(L"EDIT", WS_CHILD | WS_VISIBLE, {10, 10, 290, 34});
    HWND other = window.AddChild(L"EDIT", WS_CHILD | WS_VISIBLE, {10, 50, 290, 74});
    {
        controls::HotKeyCtrl field;
        ASSERT_TRUE(field.Attach(edit, owner));
        SetFocus(edit);
        SetFocus(other);
        EXPECT_EQ(requests, L"SR");
        // Detached with the focus in it (the dialog closed by a key): the hot keys come back.
        SetFocus(edit);
        field.Detach();
        EXPECT_EQ(requests, L"SRSR");
    }
    SetFocus(other);
    EXPECT_EQ(requests, L"SRSR");
    RemoveWindowSubclass(owner, &RecordSuspension, 1);
    DestroyWindow(owner);
}

} // namespace
