#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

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

    // As the system delivers it: the key's press goes to the holder, the field
    // sees the modifiers go down and the key come up.
    const LPARAM up = 1 | (1 << 30) | (1u << 31);
    Hold({VK_CONTROL});
    SendMessageW(edit_, WM_KEYDOWN, VK_CONTROL, 1);
    Hold({VK_CONTROL, VK_SHIFT});
    SendMessageW(edit_, WM_KEYDOWN, VK_SHIFT, 1);
    EXPECT_EQ(Text(), Name(VK_CONTROL) + L" + " + Name(VK_SHIFT));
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
    EXPECT_EQ(Text(), Name(VK_CONTROL) + L" + " + Name(VK_SHIFT));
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
    EXPECT_EQ(Text(), Name(VK_CONTROL) + L" + " + Name(VK_SHIFT) + L" + " + Name(VK_F10));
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
