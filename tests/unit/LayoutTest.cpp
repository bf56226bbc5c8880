/*
 * Opens real Win32 windows to check how child controls follow a resize, how the system menu
 * toggles a topmost window, and how a window's placement survives being saved and reopened.
 * LayoutWindow passes each message to its LayoutManager and, if still unhandled, to its
 * TopmostWindow, so the tests act through SetWindowPos, ShowWindow or SendMessageW and then read
 * back rectangles, menu items and styles. Layout tests compare in the parent's client coordinates,
 * placement tests in screen coordinates. A window must exist before children are added or a
 * placement is restored, because both work on its handle.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "controls/LayoutManager.h"
#include "controls/TopmostWindow.h"
#include "controls/WindowPlacement.h"
#include "settings/Placement.h"
#include "support/TestWindows.h"
#include "ui/Fonts.h"
#include "ui/WindowImpl.h"

namespace {

using namespace controls;

// Both limits apply to the outer window, frame included: the refusal test compares them with
// GetWindowRect, not with the client area.
constexpr int kMinWidth = 300;
constexpr int kMinHeight = 200;

// A resizable window with the three helpers, as the program's windows use them.
class LayoutWindow : public ui::WindowImpl {
public:
    // A constructor cannot return failure, so the result is kept in created and the tests assert
    // it before they use the handle.
    explicit LayoutWindow(RECT rect = {100, 100, 600, 500}) { created = CreateAt(rect); }

    // The edges are turned into origin and size, so {100, 100, 600, 500} gives a 500 by 400
    // window. Besides the constructor, the reopening test calls this again on the same object
    // after Destroy. The style has no WS_VISIBLE; tests that need a shown window call ShowWindow.
    bool CreateAt(RECT rect) {
        ui::WindowClassInfo windowClass;
        windowClass.name = L"LayoutTestWindow";
        ui::WindowCreateInfo info;
        info.style = WS_OVERLAPPEDWINDOW;
        info.title = L"Layout";
        info.x = rect.left;
        info.y = rect.top;
        info.width = rect.right - rect.left;
        info.height = rect.bottom - rect.top;
        return Create(windowClass, info);
    }

    size_t LayoutControlCount() const { return layout_.ControlCount(); }

    // Destroying in this body, while layout_ and topmost_ are still alive, lets messages sent
    // during destruction reach the override below. A null handle means there is no window left to
    // destroy.
    ~LayoutWindow() override {
        if (Handle() != nullptr) {
            ShowWindow(Handle(), SW_HIDE); // without a window manager a visible window takes seconds to go
            Destroy();
        }
    }

    // rect is in the parent's client coordinates. The control is placed before it is registered,
    // because its later positions are expected relative to where it stood, and how large the
    // client area was, at registration.
    HWND AddChild(RECT rect, int left, int top, int right, int bottom) {
        HWND child =
            CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE, rect.left, rect.top, rect.right - rect.left,
                            rect.bottom - rect.top, Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
        layout_.AddControl(child, left, top, right, bottom);
        return child;
    }

    // The order matters: a message the layout marks as handled does not reach the topmost helper.
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override {
        layout_.ProcessMessage(message, wParam, lParam, result, handled);
        if (!handled) {
            topmost_.ProcessMessage(message, wParam, lParam, result, handled);
        }
    }

    // Grows the whole window (and so its client area) by dx, dy.
    void Grow(int dx, int dy) {
        // The zeros for x and y are ignored because of SWP_NOMOVE. SetWindowPos sends its size
        // messages before it returns, so the caller can read the children's new positions at once.
        RECT rect{};
        GetWindowRect(Handle(), &rect);
        SetWindowPos(Handle(), nullptr, 0, 0, rect.right - rect.left + dx, rect.bottom - rect.top + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    bool created = false;
    // Counts calls of the layout's callback. It is declared before layout_, so it is initialised
    // before the object whose callback increments it.
    int relayouts = 0;

private:
    LayoutManager layout_{*this, {kMinWidth, kMinHeight}, [this] { ++relayouts; }};
    TopmostWindow topmost_{*this};
};

RECT ChildRect(HWND child) {
    RECT rect{};
    GetWindowRect(child, &rect);
    // GetWindowRect answers in screen coordinates. Mapping from nullptr means from the screen, and
    // the count 2 treats the rectangle as its upper left and lower right points.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// RECT has no equality operator; comparing text such as "20,30,120,60" also makes a failed
// expectation readable.
std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

SIZE ClientSize(HWND window) {
    RECT rect{};
    GetClientRect(window, &rect);
    // A client rectangle starts at 0, 0, so its right and bottom are its width and height.
    return {rect.right, rect.bottom};
}

// Each case: the edge codes of a control registered at {20, 30, 120, 60}, and
// where it must be after the client area changed by dx, dy (odd numbers, so
// that code 5 shows its truncation toward zero).
struct EdgeCase {
    int left, top, right, bottom;
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing; they
    // get the change of the client area and return the whole expected rectangle.
    RECT (*expected)(int dx, int dy);
};

// Read from the expectations: an edge coded 1 or 2 holds still, 3 or 4 moves by the full change of
// its axis, 5 by half of it, and 0 moves with the opposite edge so that the size is kept.
const EdgeCase kEdgeCases[] = {
    {1, 2, 1, 2, "stays",
     [](int, int) {
         return RECT{20, 30, 120, 60};
     }},
    {1, 0, 0, 4, "keeps its size, follows the bottom at the left",
     [](int, int dy) {
         return RECT{20, 30 + dy, 120, 60 + dy};
     }},
    {0, 0, 3, 4, "keeps its size, follows the lower right corner",
     [](int dx, int dy) {
         return RECT{20 + dx, 30 + dy, 120 + dx, 60 + dy};
     }},
    {1, 2, 3, 4, "stretches both ways",
     [](int dx, int dy) {
         return RECT{20, 30, 120 + dx, 60 + dy};
     }},
    {5, 2, 0, 2, "moves by half, keeping its width",
     [](int dx, int) {
         // For dx = 101 the half is 50 and the control lands at {70, 30, 170, 60}; for -41 it is
         // -20, not -21, giving {0, 30, 100, 60}.
         return RECT{20 + dx / 2, 30, 120 + dx / 2, 60};
     }},
    {1, 2, 5, 5, "stretches by half",
     [](int dx, int dy) {
         return RECT{20, 30, 120 + dx / 2, 60 + dy / 2};
     }},
    {3, 0, 4, 0, "both edges 0 on an axis: stays on it",
     [](int dx, int) {
         return RECT{20 + dx, 30, 120 + dx, 60};
     }},
};

TEST(LayoutManagerTest, EdgeCodesWhenTheWindowGrowsAndShrinks) {
    // Even the shrinking step leaves the 500 by 400 window at 459 by 379, above the minimum size,
    // so the limit does not distort the result.
    const POINT changes[] = {{101, 61}, {-41, -21}};
    for (const POINT change : changes) {
        for (const EdgeCase& c : kEdgeCases) {
            // A new window for each case keeps every change measured from the same start.
            LayoutWindow window;
            ASSERT_TRUE(window.created);
            HWND child = window.AddChild({20, 30, 120, 60}, c.left, c.top, c.right, c.bottom);
            const SIZE before = ClientSize(window.Handle());
            window.Grow(change.x, change.y);
            const SIZE after = ClientSize(window.Handle());
            // If the client area had not changed by exactly the requested amount, the expected
            // rectangles below would be computed from the wrong numbers, so the test stops here.
            ASSERT_EQ(after.cx - before.cx, change.x);
            ASSERT_EQ(after.cy - before.cy, change.y);
            EXPECT_EQ(Describe(ChildRect(child)), Describe(c.expected(change.x, change.y)))
                << c.what << " (" << c.left << c.top << c.right << c.bottom << ") by " << change.x << "," << change.y;
            EXPECT_GT(window.relayouts, 0);
        }
    }
}

// Works on LayoutItemRect alone, without a window. The client area goes from 400 by 300 to 250 by
// 260, so the right edge would be 120 - 150 = -30 and the bottom 60 - 40 = 20. Both lie before the
// fixed edges at 20 and 30 and are held there, giving an empty rectangle instead of an inverted
// one.
TEST(LayoutManagerTest, StretchedControlShrunkPastItsSizeBecomesEmpty) {
    LayoutItem item;
    item.rect = {20, 30, 120, 60};
    item.left = kLayoutLeft;
    item.top = kLayoutTop;
    item.right = kLayoutRight;
    item.bottom = kLayoutBottom;
    item.client = {400, 300};
    EXPECT_EQ(Describe(LayoutItemRect(item, {250, 260})), Describe(RECT{20, 30, 20, 30}));
}

TEST(LayoutManagerTest, SizeBelowTheMinimumIsRefused) {
    LayoutWindow window;
    ASSERT_TRUE(window.created);
    // Asks for 120 by 90, below both limits, so each axis must be raised to its own minimum.
    SetWindowPos(window.Handle(), nullptr, 0, 0, 120, 90, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rect{};
    GetWindowRect(window.Handle(), &rect);
    EXPECT_EQ(rect.right - rect.left, kMinWidth);
    EXPECT_EQ(rect.bottom - rect.top, kMinHeight);
}

TEST(LayoutManagerTest, MinimisingAndRestoringMovesNoControl) {
    LayoutWindow window;
    ASSERT_TRUE(window.created);
    ShowWindow(window.Handle(), SW_SHOWNORMAL);
    HWND corner = window.AddChild({20, 30, 120, 60}, 0, 0, 3, 4);
    HWND stretched = window.AddChild({10, 70, 200, 150}, 1, 2, 3, 4);
    const RECT cornerBefore = ChildRect(corner);
    const RECT stretchedBefore = ChildRect(stretched);

    // A minimised window has no client area to speak of. Laying out against it would push the
    // corner control away and collapse the stretched one, so positions are checked both while
    // iconic and after restoring.
    ShowWindow(window.Handle(), SW_MINIMIZE);
    testing_support::PumpMessages();
    ASSERT_TRUE(IsIconic(window.Handle()));
    EXPECT_EQ(Describe(ChildRect(corner)), Describe(cornerBefore));
    EXPECT_EQ(Describe(ChildRect(stretched)), Describe(stretchedBefore));

    ShowWindow(window.Handle(), SW_RESTORE);
    testing_support::PumpMessages();
    EXPECT_EQ(Describe(ChildRect(corner)), Describe(cornerBefore));
    EXPECT_EQ(Describe(ChildRect(stretched)), Describe(stretchedBefore));
}

TEST(LayoutManagerTest, ObjectMadeIntoItsNextWindowKeepsOnlyThatWindowsControls) {
    LayoutWindow window;
    ASSERT_TRUE(window.created);
    window.AddChild({20, 30, 120, 60}, 1, 2, 3, 4);
    window.AddChild({20, 70, 120, 90}, 0, 0, 3, 4);
    ShowWindow(window.Handle(), SW_HIDE);
    ASSERT_TRUE(window.Destroy());
    // Handles of destroyed children must not stay registered, or the next window would lay out
    // controls that no longer exist.
    EXPECT_EQ(window.LayoutControlCount(), 0u);

    // The windows of the program are made again each time they are opened, by the same object.
    for (int opening = 0; opening < 3; ++opening) {
        ASSERT_TRUE(window.CreateAt({100, 100, 600, 500}));
        HWND child = window.AddChild({20, 30, 120, 60}, 0, 0, 3, 4);
        EXPECT_EQ(window.LayoutControlCount(), 1u) << opening;
        window.Grow(40, 20);
        // Codes 0, 0, 3, 4 move the control by the whole growth: 20 + 40 = 60 and 30 + 20 = 50. A
        // client size left over from the previous opening would give another place.
        EXPECT_EQ(Describe(ChildRect(child)), Describe(RECT{60, 50, 160, 80})) << opening;
        ShowWindow(window.Handle(), SW_HIDE);
        ASSERT_TRUE(window.Destroy());
    }
}

// GetMenuItemCount gives -1 for an invalid menu, so the loop does not run and the count is 0.
int CountItems(HMENU menu, UINT id) {
    int count = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (GetMenuItemID(menu, i) == id) {
            ++count;
        }
    }
    return count;
}

// Gives the first match, or -1 when the id is absent.
int PositionOf(HMENU menu, UINT id) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (GetMenuItemID(menu, i) == id) {
            return i;
        }
    }
    return -1;
}

TEST(TopmostWindowTest, ItemAddedOnceBeforeCloseAndTogglesTopmost) {
    LayoutWindow window;
    ASSERT_TRUE(window.created);
    HWND handle = window.Handle();
    HMENU menu = GetSystemMenu(handle, FALSE);
    ASSERT_NE(menu, nullptr);
    const int itemsBefore = GetMenuItemCount(menu);
    // The high word of lParam, TRUE here, is what marks the popup as the window's system menu.
    auto popUp = [&] { SendMessageW(handle, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE)); };

    popUp();
    popUp();
    EXPECT_EQ(CountItems(menu, kAlwaysOnTopCommand), 1);
    // Two more entries, the command and a separator, although the popup was announced twice. With
    // the command at position p, the separator is at p + 1 and Close at p + 2.
    EXPECT_EQ(GetMenuItemCount(menu), itemsBefore + 2);
    const int position = PositionOf(menu, kAlwaysOnTopCommand);
    EXPECT_EQ(GetMenuState(menu, position + 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(PositionOf(menu, SC_CLOSE), position + 2);
    wchar_t text[64] = {};
    GetMenuStringW(menu, kAlwaysOnTopCommand, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"Always On Top");
    EXPECT_EQ(GetMenuState(menu, kAlwaysOnTopCommand, MF_BYCOMMAND) & MF_CHECKED, 0u);

    SendMessageW(handle, WM_SYSCOMMAND, kAlwaysOnTopCommand, 0);
    EXPECT_NE(GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    // The check mark is read after another popup message, the moment at which a user would see it.
    popUp();
    EXPECT_EQ(GetMenuState(menu, kAlwaysOnTopCommand, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
    EXPECT_EQ(CountItems(menu, kAlwaysOnTopCommand), 1);

    SendMessageW(handle, WM_SYSCOMMAND, kAlwaysOnTopCommand, 0);
    EXPECT_EQ(GetWindowLongPtrW(handle, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    popUp();
    EXPECT_EQ(GetMenuState(menu, kAlwaysOnTopCommand, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // A popup that is not the system menu, and a menu without Close, get nothing.
    HMENU other = CreatePopupMenu();
    AppendMenuW(other, MF_STRING, 1, L"one");
    SendMessageW(handle, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(other), MAKELPARAM(0, FALSE));
    // Called directly, so the missing Close entry is what must leave this menu at one item.
    UpdateAlwaysOnTopItem(handle, other);
    EXPECT_EQ(GetMenuItemCount(other), 1);
    DestroyMenu(other);
}

// Through the settings' own text form, as the placement settings keep it.
WINDOWPLACEMENT ThroughSettings(const WINDOWPLACEMENT& placement) {
    return settings::PlacementFromText(settings::PlacementToText(placement));
}

RECT WindowRect(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

TEST(WindowPlacementTest, TopmostWindowReopensTopmostAtItsPlace) {
    WINDOWPLACEMENT saved{};
    int savedDpi = 0;
    {
        // The inner scope destroys the first window before the second opens, so the placement
        // travels in saved and savedDpi alone.
        LayoutWindow first({150, 120, 550, 420});
        ToggleTopmost(first.Handle());
        ASSERT_TRUE(SaveWindowPlacement(first.Handle(), saved, savedDpi));
        // Compared whole, not masked: no other flag may be stored beside the topmost bit.
        EXPECT_EQ(saved.flags, kPlacementTopmost);
    }
    LayoutWindow second;
    // Without this check, a window that was topmost from the start would pass the test.
    ASSERT_FALSE(IsTopmost(second.Handle()));
    RestoreWindowPlacement(second.Handle(), ThroughSettings(saved), savedDpi);
    EXPECT_TRUE(IsTopmost(second.Handle()));
    EXPECT_EQ(Describe(WindowRect(second.Handle())), Describe(RECT{150, 120, 550, 420}));

    // An ordinary window is saved without the bit and stays ordinary.
    ToggleTopmost(second.Handle());
    ASSERT_TRUE(SaveWindowPlacement(second.Handle(), saved, savedDpi));
    EXPECT_EQ(saved.flags, 0u);
    LayoutWindow third;
    RestoreWindowPlacement(third.Handle(), ThroughSettings(saved), savedDpi);
    EXPECT_FALSE(IsTopmost(third.Handle()));
}

TEST(WindowPlacementTest, MinimisedWindowReopensNormalAndMaximisedMaximised) {
    WINDOWPLACEMENT saved{};
    int savedDpi = 0;
    {
        LayoutWindow first({140, 110, 540, 410});
        ShowWindow(first.Handle(), SW_SHOWNORMAL);
        ShowWindow(first.Handle(), SW_MINIMIZE);
        ASSERT_TRUE(IsIconic(first.Handle()));
        ASSERT_TRUE(SaveWindowPlacement(first.Handle(), saved, savedDpi));
    }
    // The minimised state is not remembered: reopening a program as an icon would look as if it
    // had not started.
    EXPECT_EQ(saved.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    LayoutWindow second;
    RestoreWindowPlacement(second.Handle(), ThroughSettings(saved), savedDpi);
    EXPECT_FALSE(IsIconic(second.Handle()));
    EXPECT_TRUE(IsWindowVisible(second.Handle()));
    EXPECT_EQ(Describe(WindowRect(second.Handle())), Describe(RECT{140, 110, 540, 410}));

    ShowWindow(second.Handle(), SW_MAXIMIZE);
    ASSERT_TRUE(SaveWindowPlacement(second.Handle(), saved, savedDpi));
    EXPECT_EQ(saved.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    LayoutWindow third;
    RestoreWindowPlacement(third.Handle(), ThroughSettings(saved), savedDpi);
    EXPECT_TRUE(IsZoomed(third.Handle()));
    // Leaving the maximised state shows that the normal rectangle was carried along with it.
    ShowWindow(third.Handle(), SW_RESTORE);
    EXPECT_EQ(Describe(WindowRect(third.Handle())), Describe(RECT{140, 110, 540, 410}));
}

// The screen of these tests is at 96 dots per inch; a placement saved on one at
// another scale keeps its size in inches, and its corner.
TEST(WindowPlacementTest, PlacementSavedAtAnotherScaleKeepsItsSizeOnThisOne) {
    int savedDpi = 0;
    WINDOWPLACEMENT saved{};
    {
        LayoutWindow first({100, 80, 900, 580});
        ASSERT_TRUE(SaveWindowPlacement(first.Handle(), saved, savedDpi));
    }
    EXPECT_EQ(savedDpi, ui::ScreenDpi());
    ASSERT_EQ(savedDpi, 96);
    // The size is multiplied by 96 / savedDpi while the corner stays: at 144, 800 by 500 becomes
    // 533 by 333, so the right edge is 100 + 533 = 633 and the bottom 80 + 333 = 413. A saved
    // value of 0 leaves the size as it is.
    const struct {
        int savedDpi;
        RECT shown;
    } cases[] = {
        {0, {100, 80, 900, 580}},   {96, {100, 80, 900, 580}},  {192, {100, 80, 500, 330}},
        {144, {100, 80, 633, 413}}, {120, {100, 80, 740, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.savedDpi);
        LayoutWindow reopened;
        RestoreWindowPlacement(reopened.Handle(), ThroughSettings(saved), c.savedDpi);
        EXPECT_EQ(Describe(WindowRect(reopened.Handle())), Describe(c.shown));
    }
}

TEST(WindowPlacementTest, OffScreenPlacementComesBackAndNoneSavedIsCentred) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    // Limits come from the work area, which leaves out the taskbar, not from the full monitor.
    const RECT work = monitor.rcWork;
    const int savedDpi = ui::ScreenDpi();

    WINDOWPLACEMENT lost{};
    lost.length = sizeof(lost);
    lost.showCmd = SW_SHOWNORMAL;
    lost.rcNormalPosition = {work.right + 3000, work.bottom + 2000, work.right + 3400, work.bottom + 2300};
    LayoutWindow window;
    // Checks the size first and then all four sides, so a window pushed back but cut down in size
    // also fails.
    auto expectOnWorkArea = [&](const RECT& back, LONG width, LONG height) {
        EXPECT_EQ(back.right - back.left, width);
        EXPECT_EQ(back.bottom - back.top, height);
        EXPECT_GE(back.left, work.left);
        EXPECT_GE(back.top, work.top);
        EXPECT_LE(back.right, work.right);
        EXPECT_LE(back.bottom, work.bottom);
    };
    // The system may correct a lost rectangle itself (Wine does); ours must not rely on it.
    expectOnWorkArea(NormalRectOnScreen(window.Handle(), lost.rcNormalPosition), 400, 300);
    RestoreWindowPlacement(window.Handle(), lost, savedDpi);
    expectOnWorkArea(WindowRect(window.Handle()), 400, 300);
    // Larger than the screen, far to the upper left: brought back and made to fit.
    const RECT huge{-9000, -9000, -9000 + 4000, -9000 + 3000};
    expectOnWorkArea(NormalRectOnScreen(window.Handle(), huge), work.right - work.left, work.bottom - work.top);
    // A rectangle on the screen is kept as it is.
    const RECT onScreen{50, 60, 450, 360};
    EXPECT_EQ(Describe(NormalRectOnScreen(window.Handle(), onScreen)), Describe(onScreen));

    // Partly off the screen, or with values at the ends of the 32-bit range: wholly on the work area.
    const struct {
        // With edges at the ends of the range, right - left does not fit in a LONG, so these rows
        // exercise the arithmetic as well as the moving.
        const char* name;
        RECT normal;
        LONG width;
        LONG height;
    } cases[] = {
        {"over the right edge", {work.right - 100, 100, work.right + 300, 400}, 400, 300},
        {"over the top edge", {100, work.top - 50, 500, work.top + 250}, 400, 300},
        {"over the lower left corner",
         {work.left - 30, work.bottom - 20, work.left + 370, work.bottom + 280},
         400,
         300},
        {"the whole 32-bit range",
         {LONG_MIN, LONG_MIN, LONG_MAX, LONG_MAX},
         work.right - work.left,
         work.bottom - work.top},
        {"at the upper end", {LONG_MAX - 410, LONG_MAX - 320, LONG_MAX, LONG_MAX}, 410, 320},
        {"at the lower end", {LONG_MIN, LONG_MIN, LONG_MIN + 400, LONG_MIN + 300}, 400, 300},
        {"turned inside out: the window's own size", {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN}, 400, 300},
    };
    // Smaller than the window may be, in the corner: the size the system will give it, on the work area.
    LayoutWindow small({0, 0, 400, 300});
    WINDOWPLACEMENT tiny = lost;
    // The saved size is 5 by 5, but the window enforces its minimum; the position has to be worked
    // out for the larger size or the window would hang over the corner.
    tiny.rcNormalPosition = {work.right - 5, work.bottom - 5, work.right, work.bottom};
    RestoreWindowPlacement(small.Handle(), ThroughSettings(tiny), savedDpi);
    const RECT grown = WindowRect(small.Handle());
    expectOnWorkArea(grown, grown.right - grown.left, grown.bottom - grown.top);
    EXPECT_GT(grown.right - grown.left, 5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutWindow reopened({0, 0, 400, 300});
        // The rectangle is checked twice: from the helper alone, then as the window really stands
        // after the settings text and the restore.
        expectOnWorkArea(NormalRectOnScreen(reopened.Handle(), c.normal), c.width, c.height);
        WINDOWPLACEMENT damaged = lost;
        damaged.rcNormalPosition = c.normal;
        damaged.ptMinPosition = {LONG_MIN, LONG_MIN};
        damaged.ptMaxPosition = {LONG_MAX, LONG_MAX};
        RestoreWindowPlacement(reopened.Handle(), ThroughSettings(damaged), savedDpi);
        expectOnWorkArea(WindowRect(reopened.Handle()), c.width, c.height);
    }

    LayoutWindow fresh({0, 0, 400, 300});
    RestoreWindowPlacement(fresh.Handle(), WINDOWPLACEMENT{}, savedDpi);
    const RECT centred = WindowRect(fresh.Handle());
    // An odd remainder cannot be halved evenly: 625 spare pixels split into 312 and 313, hence the
    // tolerance of 1.
    EXPECT_NEAR(centred.left - work.left, work.right - centred.right, 1);
    EXPECT_NEAR(centred.top - work.top, work.bottom - centred.bottom, 1);
}

} // namespace
