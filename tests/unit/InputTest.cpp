/*
 * Tests how raw input becomes actions: key presses into 16-bit hot key values, values into
 * actions, and mouse releases into clicks, double clicks and drags. Times are passed in as tick
 * counts wherever a double press or double click is judged, so no test there has to wait. The
 * registration and tracker tests work on the real system instead, with windows, registered keys
 * and the cursor. The hot key matcher and the mouse tracker remember earlier input, so the order
 * of the calls within a test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "app/AppMessages.h"
#include "app/HotKeys.h"
#include "app/MouseTracker.h"
#include "settings/HotKeyValue.h"
#include "settings/Settings.h"
#include "support/TestWindows.h"

using app::ClassifyRelease;
using app::Gesture;
using app::HotKeyAction;
using app::HotKeys;
using app::PointerRecord;

namespace {

constexpr DWORD kDoubleClick = 500;
// A hot key value has the key in its low byte, the modifier flags from bit 8 up and the double
// press flag in bit 15. So 593 is 0x251, Control (0x200) with 'Q' (0x51); 581 is 0x245, with 'E';
// and 33280 is 0x8200, Control alone pressed twice.
constexpr uint16_t kCtrlQ = 593;
constexpr uint16_t kCtrlE = 581;
constexpr uint16_t kCtrlTwice = 33280;

TEST(HotKeyValueTest, PressesAreNormalisedAsTheSettingsStoreThem) {
    struct Case {
        UINT modifiers;
        UINT key;
        uint16_t value;
    };
    const std::vector<Case> cases{
        {MOD_CONTROL, 'Q', kCtrlQ},
        {MOD_CONTROL | MOD_SHIFT, 'C', 0x600 | 'C'},
        // A modifier alone counts as its own flag with no key, whatever else the system reports with it.
        {MOD_CONTROL, VK_CONTROL, 0x200},
        {MOD_CONTROL | MOD_SHIFT, VK_SHIFT, 0x400},
        {0, VK_MENU, 0x100},
        {MOD_WIN, VK_RWIN, 0x800},
        // Bits above the modifiers are cut to 15 bits.
        {0xFF, 'A', 0x7F00 | 'A'},
    };
    for (const Case& c : cases) {
        // The parameter is laid out as in WM_HOTKEY: modifiers in the low word, key in the high
        // word. For Ctrl+Q that is 2 and 0x51, giving 2 << 8 | 0x51 = 593.
        EXPECT_EQ(app::PressedHotKeyValue(MAKELPARAM(c.modifiers, c.key)), c.value) << c.modifiers << " " << c.key;
    }
    EXPECT_EQ(settings::MakeHotKeyValue('Q', MOD_CONTROL, false), kCtrlQ);
    EXPECT_EQ(settings::MakeHotKeyValue(0, MOD_CONTROL, true), kCtrlTwice);
    // 0x82 shifted up by 8 would set bit 15 and turn a single press into a double one, so that bit
    // has to be masked off first.
    EXPECT_EQ(settings::MakeHotKeyValue(0, MOD_CONTROL | 0x80, false), 0x200) << "bit 15 follows the flag only";
}

class HotKeyMatchTest : public testing::Test {
protected:
    void SetUp() override {
        // All eight hot keys are set, so no default value can match by accident. 599 is 0x257,
        // Control with 'W'.
        settings_.hotKeyMainWindow = kCtrlTwice;
        settings_.hotKeyPopupWindow = kCtrlQ;
        settings_.hotKeyWebSearch = 599;
        settings_.hotKeyListenText = kCtrlE;
        settings_.hotKeyCopyTranslation = 0;
        settings_.hotKeyReplaceSelection = 0;
        settings_.hotKeyTranslateRegion = 0;
        settings_.hotKeyTranslatePicture = 0;
    }

    // The same matcher serves all presses of a test, so a first half press stays pending for the
    // next call.
    HotKeyAction Press(uint16_t pressed, DWORD now) { return hotKeys_.Match(pressed, settings_, now, kDoubleClick); }

    settings::Settings settings_;
    HotKeys hotKeys_;
};

TEST_F(HotKeyMatchTest, SinglePressesMatchTheirSettingInOrder) {
    EXPECT_EQ(Press(kCtrlQ, 1000), HotKeyAction::PopupWindow);
    EXPECT_EQ(Press(599, 1000), HotKeyAction::WebSearch);
    EXPECT_EQ(Press(kCtrlE, 1000), HotKeyAction::ListenText);
    // Unset hot keys never match, not even a press of nothing.
    EXPECT_EQ(Press(0, 1000), HotKeyAction::None);
    EXPECT_EQ(Press(0x600 | 'C', 1000), HotKeyAction::None);

    // The same value twice: the first setting wins.
    settings_.hotKeyCopyTranslation = kCtrlQ;
    EXPECT_EQ(Press(kCtrlQ, 1000), HotKeyAction::PopupWindow);
    settings_.hotKeyPopupWindow = 0;
    // With the earlier setting cleared, the same press falls through to the later one that holds
    // the value.
    EXPECT_EQ(Press(kCtrlQ, 1000), HotKeyAction::CopyTranslation);

    // The picture hot keys: each its own action, and a double press as the others.
    settings_.hotKeyTranslateRegion = 0x600 | 'R';
    settings_.hotKeyTranslatePicture = 0x8000 | 0x100;
    EXPECT_EQ(Press(0x600 | 'R', 1000), HotKeyAction::TranslateRegion);
    // The setting holds 0x8100, but a press arrives without bit 15, as 0x100. The first one is
    // merely remembered; the second, 200 ms later, completes the pair.
    EXPECT_EQ(Press(0x100, 2000), HotKeyAction::None);
    EXPECT_EQ(Press(0x100, 2200), HotKeyAction::TranslatePicture);
}

TEST_F(HotKeyMatchTest, ADoublePressNeedsTwoPressesWithinTheDoubleClickTime) {
    // Once does nothing; twice within the time matches; a third quick press starts anew.
    EXPECT_EQ(Press(0x200, 10000), HotKeyAction::None);
    EXPECT_EQ(Press(0x200, 10300), HotKeyAction::MainWindow);
    // The match at 10300 used up both presses. Had its time been kept, this press 100 ms later
    // would match again.
    EXPECT_EQ(Press(0x200, 10400), HotKeyAction::None);
    EXPECT_EQ(Press(0x200, 10600), HotKeyAction::MainWindow);

    // Too slow: the second press is a new first press.
    EXPECT_EQ(Press(0x200, 20000), HotKeyAction::None);
    // Exactly 500 ms is already too slow, so the limit itself is excluded. This press then counts
    // as the first of a new pair, which the one 400 ms later completes.
    EXPECT_EQ(Press(0x200, 20500), HotKeyAction::None);
    EXPECT_EQ(Press(0x200, 20900), HotKeyAction::MainWindow);

    // The tick count wraps around without a false match or a missed one.
    EXPECT_EQ(Press(0x200, 0xFFFFFF00u), HotKeyAction::None);
    // Unsigned subtraction gives 0x10 - 0xFFFFFF00 = 0x110, that is 272 ms, which is within the
    // limit.
    EXPECT_EQ(Press(0x200, 0x00000010u), HotKeyAction::MainWindow);

    // Another modifier alone is no half of it.
    EXPECT_EQ(Press(0x200, 30000), HotKeyAction::None);
    EXPECT_EQ(Press(0x400, 30100), HotKeyAction::None);
}

TEST(HotKeyRegistrationTest, KeysAreRegisteredAndAModifierAloneIsWatchedInsteadOfRegistered) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    settings::Settings settings;
    settings.hotKeyMainWindow = kCtrlTwice;
    settings.hotKeyPopupWindow = 0x600 | 'Y';
    settings.hotKeyWebSearch = 0x600 | 'Y'; // the system refuses the same key twice
    settings.hotKeyListenText = 0;
    settings.hotKeyCopyTranslation = 0x600 | 'U';
    settings.hotKeyReplaceSelection = 0;
    settings.hotKeyTranslateRegion = 0x600 | 'J';
    settings.hotKeyTranslatePicture = 0x8000 | 0x100; // Alt twice

    HotKeys hotKeys;
    hotKeys.Register(window, true, settings);
    // The list follows the order of the settings. The second 'Y' was refused by the system and is
    // left out, and the two double presses appear as watched modifiers instead.
    EXPECT_EQ(hotKeys.Registered(), (std::vector<int>{0x600 | 'Y', 0x600 | 'U', 0x600 | 'J'}));
    EXPECT_EQ(hotKeys.WatchedModifiers(), (std::vector<USHORT>{VK_CONTROL, VK_MENU}));
    // Registered for this window: another registration of the same key is refused.
    EXPECT_FALSE(RegisterHotKey(window, 1, MOD_CONTROL | MOD_SHIFT, 'Y'));

    settings.enableHotKeys = false;
    // Registering again must first give up the earlier keys; the registration by hand below
    // succeeds only because 'Y' is free again.
    hotKeys.Register(window, true, settings);
    EXPECT_TRUE(hotKeys.Registered().empty());
    EXPECT_TRUE(hotKeys.WatchedModifiers().empty());
    EXPECT_TRUE(RegisterHotKey(window, 1, MOD_CONTROL | MOD_SHIFT, 'Y'));
    UnregisterHotKey(window, 1);
    DestroyWindow(window);
}

TEST(HotKeyRegistrationTest, AModifierCountsAsPressedWhenReleasedWithNoOtherKeyBetween) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    settings::Settings settings;
    settings.hotKeyMainWindow = kCtrlTwice;
    HotKeys hotKeys;
    hotKeys.Register(window, true, settings);
    ASSERT_EQ(hotKeys.WatchedModifiers(), (std::vector<USHORT>{VK_CONTROL}));

    using Key = std::pair<USHORT, bool>; // key, released
    struct Case {
        const char* what;
        std::vector<Key> keys;
        int presses;
    };
    const std::vector<Case> cases{
        {"a tap", {{VK_CONTROL, false}, {VK_CONTROL, true}}, 1},
        {"the right one, held with repeats", {{VK_RCONTROL, false}, {VK_RCONTROL, false}, {VK_RCONTROL, true}}, 1},
        {"Ctrl+C", {{VK_CONTROL, false}, {'C', false}, {'C', true}, {VK_CONTROL, true}}, 0},
        {"Ctrl+Shift", {{VK_CONTROL, false}, {VK_SHIFT, false}, {VK_SHIFT, true}, {VK_CONTROL, true}}, 0},
        {"Shift, not watched", {{VK_SHIFT, false}, {VK_SHIFT, true}}, 0},
        {"a release without its press", {{'A', false}, {VK_CONTROL, true}}, 0},
        {"two taps", {{VK_CONTROL, false}, {VK_CONTROL, true}, {VK_CONTROL, false}, {VK_CONTROL, true}}, 2},
    };
    // One object runs through all the cases, so what a case leaves behind must not disturb the
    // next: "two taps" follows one in which 'A' went down and was not released.
    for (const Case& c : cases) {
        int presses = 0;
        for (const auto& [key, released] : c.keys) {
            if (const std::optional<LPARAM> press = hotKeys.OnRawKeyboard(key, released)) {
                ++presses;
                // The press comes back in the WM_HOTKEY layout, so it can take the same path as a
                // registered key. The right Control key gives the same value as the left.
                EXPECT_EQ(app::PressedHotKeyValue(*press), 0x200) << c.what;
            }
        }
        EXPECT_EQ(presses, c.presses) << c.what;
    }
    hotKeys.Register(window, false, settings);
    DestroyWindow(window);
}

TEST(MouseGestureTest, ReleasesAreToldApartByDistanceAndTime) {
    const auto at = [](LONG x, LONG y, DWORD tick) { return PointerRecord{{x, y}, tick}; };
    struct Case {
        const char* what;
        PointerRecord down;
        PointerRecord up;
        PointerRecord lastClick;
        Gesture gesture;
        DWORD lastClickAfter; // its tick afterwards
    };
    // A move of 8,8 is about 11.3 pixels long and counts as a drag although neither axis passes
    // 10. In "too late" the press comes 100 ms after the last click but the release 500 ms after
    // it, so the time runs up to the release.
    const std::vector<Case> cases{
        {"11 pixels is a drag", at(100, 100, 1000), at(111, 100, 1100), at(0, 0, 0), Gesture::Drag, 0},
        {"10 pixels is a click", at(100, 100, 1000), at(110, 100, 1100), at(0, 0, 0), Gesture::None, 1100},
        {"diagonal 8,8 is a drag", at(100, 100, 1000), at(108, 108, 1100), at(0, 0, 0), Gesture::Drag, 0},
        {"a drag forgets the last click", at(100, 100, 1000), at(150, 100, 1100), at(100, 100, 900), Gesture::Drag, 0},
        {"a second click at the spot", at(100, 100, 1000), at(101, 102, 1050), at(100, 100, 900), Gesture::DoubleClick,
         0},
        {"5 pixels to the left", at(95, 100, 1000), at(95, 100, 1050), at(100, 100, 900), Gesture::None, 1050},
        {"3 pixels down", at(100, 103, 1000), at(100, 103, 1050), at(100, 100, 900), Gesture::None, 1050},
        {"too late", at(100, 100, 1000), at(100, 100, 1400), at(100, 100, 900), Gesture::None, 1400},
    };
    for (const Case& c : cases) {
        // The call updates the last click through its reference. A plain click is stored with the
        // tick of its release; a drag or a double click sets the tick to 0, so a third click can't
        // pair with the second.
        PointerRecord lastClick = c.lastClick;
        EXPECT_EQ(ClassifyRelease(c.down, c.up, lastClick, kDoubleClick), c.gesture) << c.what;
        EXPECT_EQ(lastClick.tick, c.lastClickAfter) << c.what;
    }
}

// A drag over a window of this program, with the tracker paused as the region overlay pauses it: from
// before the press, or only between the press and the release.
TEST(MouseTrackerTest, APauseDropsThePressesItSpansAndTheTrackerWorksAgainAfterIt) {
    // The settings are shared by the whole process, so they are copied here and put back at the
    // end.
    settings::Settings& settings = settings::GetSettings();
    const settings::Settings saved = settings;
    settings.useSmartDetection = false;
    testing_support::TestWindow target({0, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, RECT{100, 100, 400, 300}});
    testing_support::TestWindow sink;
    app::MouseTracker tracker;
    ASSERT_TRUE(tracker.Start(sink.Get()));
    struct Case {
        const char* what;
        bool pausedBeforeDown;
        bool pausedDuringDrag;
        bool dragged;
    };
    const std::vector<Case> cases{
        {"no pause", false, false, true},
        {"paused before the press", true, false, false},
        {"paused between press and release", false, true, false},
        {"after the pauses", false, false, true},
    };
    for (const Case& c : cases) {
        testing_support::PumpMessages();
        tracker.SetPaused(c.pausedBeforeDown);
        // The button flags carry no position, so the cursor has to be in place before each call.
        // From 150,150 to 250,160 is far beyond the drag distance.
        SetCursorPos(150, 150);
        tracker.OnRawButtons(RI_MOUSE_LEFT_BUTTON_DOWN);
        if (c.pausedDuringDrag) {
            // The pause is over before the release comes, so the press has to be dropped when the
            // pause starts; checking for a pause at the release would miss it.
            tracker.SetPaused(true);
            tracker.SetPaused(false);
        }
        SetCursorPos(250, 160);
        tracker.OnRawButtons(RI_MOUSE_LEFT_BUTTON_UP);
        tracker.SetPaused(false);
        MSG message;
        // This doesn't wait, so the message has to be in the queue when the release call returns.
        // Removing it keeps it from counting for the next case.
        EXPECT_EQ(PeekMessageW(&message, sink.Get(), app::UWM_SELECTION_DRAGGED, app::UWM_SELECTION_DRAGGED,
                               PM_REMOVE) != FALSE,
                  c.dragged)
            << c.what;
    }
    tracker.Stop();
    settings = saved;
}

} // namespace
