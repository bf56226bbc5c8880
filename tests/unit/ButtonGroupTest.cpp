/*
 * Drives ButtonGroupCtrl in a real window on the screen and checks its hit testing, item states,
 * colours, tooltips and layout, then how FillServiceButtons fills it from a registry of services.
 * Mouse input goes through MouseTo and MouseButton; the group changes its items' states and tells
 * its parent of a selection with UWM_GROUP_SELECT, which Parent records. Input and painting take
 * effect some time after the call, so the tests settle before they read states or screen pixels.
 * The pointer's place carries over from step to step, so it is parked outside the group where a
 * hot button would disturb a check.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/ButtonGroupCtrl.h"
#include "services/NetworkProbe.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "support/RealInput.h"
#include "support/ServiceFixtures.h"
#include "support/TempFolder.h"
#include "support/TestWindows.h"
#include "ui/Fonts.h"
#include "ui/WindowImpl.h"
#include "utils/UniqueHandle.h"

namespace {

using controls::ButtonGroupCtrl;
using controls::ButtonGroupItem;
using testing_support::MouseButton;
using testing_support::MouseTo;
using testing_support::SettleUntil;

// Bit flags: a state such as kSelected | kHot | kPressed is one int, and 0 is a plain button.
constexpr int kSelected = ButtonGroupItem::kSelected;
constexpr int kHot = ButtonGroupItem::kHot;
constexpr int kPressed = ButtonGroupItem::kPressed;

// The group's parent: records the keys of the items it is told about.
class Parent : public ui::WindowImpl {
public:
    void ProcessMessage(UINT message, WPARAM, LPARAM lParam, LRESULT&, bool&) override {
        if (message == controls::UWM_GROUP_SELECT) {
            selected.push_back(static_cast<int>(lParam));
        }
    }
    // Keys in the order they were told. Nothing clears the list, so the tests compare everything
    // told since the fixture was made.
    std::vector<int> selected;
};

// A shown window with a group of three items 80 pixels wide (keys 10, 20, 30) at (10, 10), and
// two spare pixels beyond the last one.
class ButtonGroupTest : public testing::Test {
protected:
    ButtonGroupTest() : window_(Options()) {}

    void SetUp() override {
        ASSERT_TRUE(parent_.Attach(window_.Get()));
        ASSERT_TRUE(group_.Create(window_.Get()));
        MoveWindow(group_.Handle(), 10, 10, 242, 20, TRUE);
        group_.AddItem(10, L"Alpha", nullptr);
        group_.AddItem(20, L"Beta", nullptr);
        group_.AddItem(30, L"Gamma", nullptr);
        ShowWindow(window_.Get(), SW_SHOWNOACTIVATE);
        UpdateWindow(window_.Get());
        testing_support::PumpMessages();
    }
    // window_ is declared first and outlives parent_, so the parent is detached before its object
    // goes and the window's last messages do not reach it.
    void TearDown() override { parent_.Detach(); }

    static testing_support::TestWindow::Options Options() {
        testing_support::TestWindow::Options options;
        options.style = WS_POPUP | WS_CLIPCHILDREN;
        options.rect = {100, 100, 400, 300};
        return options;
    }

    // Moves to x of the group (y in its middle), or into the parent below it when x is negative.
    void MoveTo(int x) {
        if (x >= 0) {
            MouseTo(group_.Handle(), x, 10);
        } else {
            MouseTo(window_.Get(), 150, 150);
        }
    }

    std::vector<int> States() const {
        std::vector<int> states;
        for (const ButtonGroupItem& item : group_.Items()) {
            states.push_back(item.state);
        }
        return states;
    }

    testing_support::TestWindow window_;
    Parent parent_;
    ButtonGroupCtrl group_;
};

TEST_F(ButtonGroupTest, BoundariesAndTheSpareEndHitNoItem) {
    EXPECT_EQ(GetWindowLongPtrW(group_.Handle(), GWL_STYLE) & (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN),
              WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    wchar_t name[64]{};
    GetClassNameW(group_.Handle(), name, 64);
    EXPECT_STREQ(name, L"Linguarist_ButtonGroupCtrl");

    // A hit needs left < x < right: 80 is the boundary between the first two items and belongs to
    // neither, while 79 and 81 hit. At 240 the last item ends, and 241 is spare.
    const struct {
        int x;
        int item;
    } cases[] = {{-1, -1}, {0, -1},   {1, 0},   {79, 0},  {80, -1},  {81, 1},
                 {159, 1}, {160, -1}, {161, 2}, {239, 2}, {240, -1}, {241, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(group_.HitTest(c.x), c.item) << "x " << c.x;
    }
    group_.RemoveAllItems();
    EXPECT_EQ(group_.HitTest(40), -1);
    group_.AddItem(1, L"Only", nullptr);
    // A single item takes the whole width of 242, so 241, spare before, now hits it and 242 is its
    // right boundary.
    EXPECT_EQ(group_.HitTest(241), 0);
    EXPECT_EQ(group_.HitTest(242), -1);

    // SelectItem: an unknown key unselects everything.
    group_.AddItem(2, L"Second", nullptr);
    EXPECT_TRUE(group_.SelectItem(2));
    // The result tells whether the key exists, not whether the selection changed: a second call
    // for the same key succeeds too.
    EXPECT_TRUE(group_.SelectItem(2));
    EXPECT_EQ(States(), (std::vector<int>{0, kSelected}));
    EXPECT_FALSE(group_.SelectItem(7));
    EXPECT_EQ(States(), (std::vector<int>{0, 0}));
}

TEST_F(ButtonGroupTest, TheMouseMarksPressesAndSelects) {
    // A selection made in code is not told to the parent: the first step still expects an empty
    // list.
    ASSERT_TRUE(group_.SelectItem(10));
    MoveTo(-1);
    testing_support::Settle();

    struct Step {
        const char* what;
        int x;      // in the group; -1 the parent; -2 the mouse stays
        int button; // 1 down, 0 up, -1 nothing
        std::vector<int> states;
        std::vector<int> selected; // the keys the parent was told so far
    };
    // The steps build on one another. A selection needs the press and the release on the same
    // item: pressing Beta and releasing over Gamma selects nothing, and leaving Beta drops its
    // kPressed. The release itself keeps kPressed, which goes when the pointer leaves the item.
    // Releasing on the item already selected tells the parent nothing.
    const Step steps[] = {
        {"onto Beta", 120, -1, {kSelected, kHot, 0}, {}},
        {"press Beta", -2, 1, {kSelected, kHot | kPressed, 0}, {}},
        {"drag onto Gamma", 200, -1, {kSelected, 0, kHot}, {}},
        {"release over Gamma", -2, 0, {kSelected, 0, kHot}, {}},
        {"press the selected Alpha", 40, 1, {kSelected | kHot | kPressed, 0, 0}, {}},
        {"release it", -2, 0, {kSelected | kHot | kPressed, 0, 0}, {}},
        {"press Beta again", 120, 1, {kSelected, kHot | kPressed, 0}, {}},
        {"release Beta", -2, 0, {0, kSelected | kHot | kPressed, 0}, {20}},
        {"onto the boundary", 160, -1, {0, kSelected, 0}, {20}},
        {"click the boundary", -2, 1, {0, kSelected, 0}, {20}},
        {"", -2, 0, {0, kSelected, 0}, {20}},
        {"press Gamma", 200, 1, {0, kSelected, kHot | kPressed}, {20}},
        {"leave while pressed", -1, -1, {0, kSelected, 0}, {20}},
        {"release outside", -2, 0, {0, kSelected, 0}, {20}},
        // A press that started outside is not Gamma's, even though Gamma was pressed last.
        {"press outside", -2, 1, {0, kSelected, 0}, {20}},
        {"drag back onto Gamma", 200, -1, {0, kSelected, kHot}, {20}},
        {"release over Gamma", -2, 0, {0, kSelected, kHot}, {20}},
        {"click Gamma", -2, 1, {0, kSelected, kHot | kPressed}, {20}},
        {"", -2, 0, {0, 0, kSelected | kHot | kPressed}, {20, 30}},
        {"away", -1, -1, {0, 0, kSelected}, {20, 30}},
    };
    for (const Step& step : steps) {
        if (step.x != -2) {
            MoveTo(step.x);
        }
        if (step.button >= 0) {
            MouseButton(step.button == 1);
        }
        SettleUntil([&] { return States() == step.states && parent_.selected == step.selected; });
        EXPECT_EQ(States(), step.states) << step.what;
        EXPECT_EQ(parent_.selected, step.selected) << step.what;
    }
}

// How far apart two colours are: the largest difference of a channel.
int Distance(COLORREF a, COLORREF b) {
    // The channels are bytes that widen to int before the subtraction, so a negative difference
    // survives for abs. RGB(32, 32, 32) and RGB(40, 32, 10) are max(8, 0, 22) = 22 apart.
    return std::max({std::abs(GetRValue(a) - GetRValue(b)), std::abs(GetGValue(a) - GetGValue(b)),
                     std::abs(GetBValue(a) - GetBValue(b))});
}

TEST_F(ButtonGroupTest, TheSelectedButtonIsPlainlyMarkedOnAnyFaceAndTheHotOneChanges) {
    using testing_support::ScreenPixel;
    const COLORREF accent = GetSysColor(COLOR_HIGHLIGHT);
    // The system's face, and a popup's dark one.
    for (const COLORREF face : {controls::DefaultColour, RGB(32, 32, 32)}) {
        group_.SetFaceColour(face);
        ASSERT_TRUE(group_.SelectItem(20));
        group_.Redraw();
        // A hot button is drawn differently, so the pointer leaves the group before the colours
        // are read.
        MoveTo(-1);
        ASSERT_TRUE(SettleUntil([&] { return States() == std::vector<int>{0, kSelected, 0}; }));
        testing_support::Settle();
        // The right part of each button, above the text's line: face colours only.
        const COLORREF plain = ScreenPixel(group_.Handle(), 230, 4);
        const COLORREF selected = ScreenPixel(group_.Handle(), 150, 4);
        // Not a shade of the face: tinted towards the selection colour, and framed and underlined in it.
        EXPECT_GE(Distance(plain, selected), 20) << std::hex << face;
        // The distance above would also accept a merely lighter or darker face; the tint has to
        // lie nearer the selection colour than the plain face does.
        EXPECT_LT(Distance(selected, accent), Distance(plain, accent)) << std::hex << face;
        EXPECT_EQ(ScreenPixel(group_.Handle(), 150, 17), accent) << "the bar under the selected button";
        EXPECT_EQ(ScreenPixel(group_.Handle(), 150, 1), accent) << "its frame";
        EXPECT_EQ(ScreenPixel(group_.Handle(), 70, 4), plain) << "Alpha looks as Gamma does";
        EXPECT_NE(ScreenPixel(group_.Handle(), 70, 17), accent);
    }
    group_.SetFaceColour(controls::DefaultColour);
    group_.Redraw();
    testing_support::Settle();
    const COLORREF plain = ScreenPixel(group_.Handle(), 230, 4);
    MoveTo(40);
    ASSERT_TRUE(SettleUntil([&] { return States() == std::vector<int>{kHot, kSelected, 0}; }));
    EXPECT_NE(ScreenPixel(group_.Handle(), 70, 4), plain) << "the hot button changes";
    // x 80 is the boundary between Alpha and Beta, where a line is drawn; x 78 is Alpha's face
    // beside it.
    EXPECT_NE(ScreenPixel(group_.Handle(), 80, 15), ScreenPixel(group_.Handle(), 78, 15)) << "a separator line";

    EnableWindow(group_.Handle(), FALSE);
    // The pointer still rests on the unselected Alpha, where a click on an enabled group would be
    // told to the parent.
    MouseButton(true);
    MouseButton(false);
    testing_support::Settle();
    EXPECT_TRUE(parent_.selected.empty()) << "a disabled group takes no clicks";
}

TEST_F(ButtonGroupTest, EachButtonHasATooltipWithItsFullNameOverItsPlace) {
    group_.RemoveAllItems();
    const HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    group_.AddItem(10, L"Google Translate", icon);
    group_.AddItem(20, L"Apertium (local)", icon, true);
    group_.AddItem(30, L"MyMemory", icon);
    ASSERT_TRUE(group_.SelectItem(30));
    const HWND tooltip = group_.Tooltip();
    ASSERT_NE(tooltip, nullptr);
    ASSERT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 3);
    const std::vector<controls::ButtonGroupSegment> segments = group_.Segments();
    for (int i = 0; i < 3; ++i) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        ASSERT_TRUE(SendMessageW(tooltip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&tool)));
        // The tooltip may list its tools in another order than the items, so tool.uId names the
        // item. The tool starts one pixel right of the segment's left edge, and a rectangle
        // excludes its right edge, so it covers the pixels HitTest accepts: 1 to 79 for a segment
        // from 0 to 80.
        EXPECT_EQ(tool.rect.left, segments[tool.uId].left + 1) << i;
        EXPECT_EQ(tool.rect.right, segments[tool.uId].right) << i;
    }

    // What the user sees with the pointer resting on a button, the one on this computer saying so.
    const struct {
        int item;
        const wchar_t* tip;
    } cases[] = {{0, L"Google Translate"}, {1, L"Apertium (local)\nRuns on this computer"}};
    for (const auto& c : cases) {
        // The tip of the earlier button has to disappear before the pointer goes to the next, so
        // that the text read belongs to a newly shown tip.
        MoveTo(-1);
        SettleUntil([&] { return IsWindowVisible(tooltip) == FALSE; });
        MoveTo((segments[c.item].left + segments[c.item].right) / 2);
        wchar_t text[128]{};
        ASSERT_TRUE(SettleUntil([&] {
            return IsWindowVisible(tooltip) != FALSE && GetWindowTextW(tooltip, text, 128) > 0 &&
                   std::wstring(text) == c.tip;
        })) << c.item
            << ": " << std::wstring(text).size();
    }
    group_.RemoveAllItems();
    EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 0);
}

TEST_F(ButtonGroupTest, ANarrowBarShowsIconsAndTheSelectedNameWholeAndChangesStatesOnceAsItWidens) {
    group_.RemoveAllItems();
    const HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    const wchar_t* names[] = {L"Google Translate", L"Apertium", L"Apertium (local)", L"LibreTranslate", L"MyMemory"};
    for (int i = 0; i < 5; ++i) {
        group_.AddItem(i, names[i], icon);
    }
    ASSERT_TRUE(group_.SelectItem(2));
    // The selected name's whole width, as the group measures it with its font.
    SIZE name{};
    {
        const utils::ScopedDC dc(group_.Handle());
        const utils::ScopedSelectObject font(dc.Get(), ui::DialogFont());
        GetTextExtentPoint32W(dc.Get(), names[2], 16, &name);
    }
    group_.SetFont(ui::DialogFont());
    bool named = false;
    int changes = 0;
    for (int width = 200; width <= 1000; width += 10) {
        MoveWindow(group_.Handle(), 10, 10, width, 20, FALSE);
        const std::vector<controls::ButtonGroupSegment> segments = group_.Segments();
        ASSERT_EQ(segments.size(), 5u);
        const bool all = std::all_of(segments.begin(), segments.end(), [](const auto& s) { return s.named; });
        // s is a reference into segments, so comparing addresses tells the selected button, which
        // may be named while the others show icons, from the rest.
        const bool iconsOnly = std::none_of(segments.begin(), segments.end(),
                                            [&](const auto& s) { return s.named && &s != &segments[2]; });
        EXPECT_TRUE(all || iconsOnly) << width;
        EXPECT_TRUE(segments[2].named) << width;
        // The text area of a button: inside its edges, right of the icon's square, the gaps around the text.
        EXPECT_GE(segments[2].right - segments[2].left - 18 - 7, name.cx) << width;
        // With names the buttons share the width equally and a remainder stays unused at the end;
        // with icons they fill it whole, since width % 1 is 0.
        EXPECT_EQ(segments.back().right, width - width % (all ? 5 : 1)) << width;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(group_.HitTest((segments[i].left + segments[i].right) / 2), i) << width;
            if (i > 0) {
                EXPECT_EQ(segments[i].left, segments[i - 1].right);
                EXPECT_EQ(group_.HitTest(segments[i].left), -1) << width;
            }
        }
        // Counts the switches between the two layouts. named starts false, so one change that ends
        // in true means a single step from icons to names; going back and forth once more would
        // count 3.
        changes += all != named ? 1 : 0;
        named = all;
    }
    EXPECT_TRUE(named) << "every name fits a wide bar";
    EXPECT_EQ(changes, 1) << "from icons to names once, never back";
}

// Used as the network probe, so the result does not depend on the machine's connection.
bool AlwaysUp() {
    return true;
}

TEST(FillServiceButtonsTest, OffersTheVisibleTranslatorsThatAreNotDisabledInRegistryOrder) {
    testing_support::SettingsCopyGuard guard;
    testing_support::TempFolder root;
    settings::Settings& options = settings::GetSettings();
    const std::vector<int> disabled = options.disabledServices;
    options.disabledServices = {11};
    services::SetNetworkProbe(&AlwaysUp);

    const std::wstring folder = root.File(L"Services");
    ASSERT_TRUE(testing_support::WriteUtf8File(folder + L"\\Core.js", testing_support::TestCoreScript()));
    // Writes one service as a folder with a Service.js; change adjusts the default options, and
    // same leaves them.
    auto write = [&](const wchar_t* name, int id, const wchar_t* title, auto change) {
        testing_support::ServiceScriptOptions script;
        script.id = id;
        script.name = title;
        change(script);
        ASSERT_TRUE(testing_support::WriteUtf8File(folder + L"\\" + name + L"\\Service.js",
                                                   testing_support::TestServiceScript(script)));
    };
    auto same = [](testing_support::ServiceScriptOptions&) {};
    // Of the five services, 3 and 9 are to be offered; 5 is invisible, 7 offers no translation
    // because translate is -1, and 11 is in the disabled list.
    write(L"a", 3, L"Alpha", same);
    write(L"b", 5, L"Hidden", [](auto& s) { s.visible = L"false"; });
    write(L"c", 7, L"Speaker", [](auto& s) {
        s.translate = -1;
        s.play = 0;
    });
    write(L"d", 9, L"Delta", same);
    write(L"e", 11, L"Disabled", same);
    ASSERT_TRUE(CopyFileW((std::wstring(LINGUARIST_SHIPPED_SERVICES) + L"\\Apertium\\Service.ico").c_str(),
                          (folder + L"\\d\\Service.ico").c_str(), FALSE));

    services::ServicesFactory registry;
    registry.SetServicesFolder(folder);
    ASSERT_TRUE(registry.StartServices()) << registry.InitializationError();
    // Delta goes first although its id and folder come later, so the expected keys {9, 3} show the
    // registry's order and not the folders'.
    registry.ApplyServicesOrder({9, 3});
    ASSERT_EQ(registry.CurrentService()->GetId(), 3);

    testing_support::TestWindow window;
    ButtonGroupCtrl group;
    // An item present beforehand shows that filling clears the group. The test does not create the
    // group's window either; FillServiceButtons does.
    group.AddItem(1, L"left over", nullptr);
    controls::FillServiceButtons(group, window.Get(), registry);
    ASSERT_NE(group.Handle(), nullptr);
    EXPECT_EQ(GetParent(group.Handle()), window.Get());
    const HWND created = group.Handle();

    auto keys = [&] {
        std::vector<int> result;
        for (const ButtonGroupItem& item : group.Items()) {
            result.push_back(item.key);
        }
        return result;
    };
    ASSERT_EQ(keys(), (std::vector<int>{9, 3}));
    EXPECT_EQ(group.Items()[0].text, L"Delta");
    EXPECT_NE(group.Items()[0].icon, nullptr);
    EXPECT_EQ(group.Items()[1].text, L"Alpha");
    EXPECT_EQ(group.Items()[1].icon, nullptr);
    EXPECT_EQ(group.Items()[0].state, 0);
    EXPECT_EQ(group.Items()[1].state, kSelected);

    // Filling again rebuilds the same window's items from the changed settings.
    options.disabledServices = {9};
    ASSERT_TRUE(registry.SelectService(3));
    // The disabled list is read at the fill, not when the services start: without a restart 9 goes
    // and 11 appears, behind 3, which the given order names.
    controls::FillServiceButtons(group, window.Get(), registry);
    EXPECT_EQ(group.Handle(), created);
    EXPECT_EQ(keys(), (std::vector<int>{3, 11}));

    // The probe and the disabled list are global and would otherwise carry over into later tests.
    registry.DestroyServices();
    services::SetNetworkProbe(nullptr);
    options.disabledServices = disabled;
}

} // namespace
