#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "controls/HotKeyCtrl.h"
#include "settings/HotKeyValue.h"
#include "support/TestThread.h"
#include "support/TestWindows.h"

namespace {

// The system's own name of a key, as the field must show it.
std::wstring Name(UINT key) {
    wchar_t name[64] = {};
    const int length = GetKeyNameTextW(static_cast<LONG>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC) << 16), name, 64);
    return std::wstring(name, static_cast<size_t>(length > 0 ? length : 0));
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

TEST_F(HotKeyField, ShowsCombinationsWithTheSystemsKeyNames) {
    EXPECT_EQ(Text(), L"None");
    ASSERT_FALSE(Name(VK_CONTROL).empty());
    ASSERT_FALSE(Name('T').empty());

    Hold({VK_CONTROL, VK_SHIFT});
    Press('T');
    EXPECT_EQ(Text(), Name(VK_CONTROL) + L" + " + Name(VK_SHIFT) + L" + " + Name('T'));
    EXPECT_EQ(field_.GetValue(), settings::MakeHotKeyValue('T', MOD_CONTROL | MOD_SHIFT, false));

    // Nothing is typed into the field.
    SendMessageW(edit_, WM_CHAR, L'x', 1);
    EXPECT_EQ(Text(), Name(VK_CONTROL) + L" + " + Name(VK_SHIFT) + L" + " + Name('T'));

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

    // A value set from the settings shows the same way; an arrow needs the extended name.
    field_.SetValue(settings::MakeHotKeyValue(VK_LEFT, MOD_WIN, false));
    wchar_t left[64] = {};
    GetKeyNameTextW(static_cast<LONG>((MapVirtualKeyW(VK_LEFT, MAPVK_VK_TO_VSC) << 16) | (1 << 24)), left, 64);
    EXPECT_EQ(Text(), L"Win + " + std::wstring(left));
}

TEST_F(HotKeyField, TheSameComboTwiceWithinTheDoubleClickTimeIsItsDoubleForm) {
    Hold({VK_CONTROL});
    Press(VK_CONTROL);
    EXPECT_EQ(Text(), Name(VK_CONTROL));
    Press(VK_CONTROL);
    EXPECT_EQ(Text(), L"Double " + Name(VK_CONTROL));
    EXPECT_EQ(field_.GetValue(), settings::MakeHotKeyValue(0, MOD_CONTROL, true));
    // A third press is the single form again.
    Press(VK_CONTROL);
    EXPECT_EQ(Text(), Name(VK_CONTROL));

    // Once the double-click time has passed, a second press is a new single press.
    Sleep(GetDoubleClickTime() + 100);
    testing_support::PumpMessages();
    Press(VK_CONTROL);
    EXPECT_EQ(Text(), Name(VK_CONTROL));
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

    // A free one stays, and is free again afterwards (the test released it).
    Press(VK_F10);
    EXPECT_EQ(Text(), Name(VK_CONTROL) + L" + " + Name(VK_SHIFT) + L" + " + Name(VK_F10));
    EXPECT_TRUE(RegisterHotKey(nullptr, 2, MOD_CONTROL | MOD_SHIFT, VK_F10));
    UnregisterHotKey(nullptr, 2);

    SetEvent(done);
    holder.Join();
    CloseHandle(registered);
    CloseHandle(done);
}

} // namespace
