#include <gtest/gtest.h>
#include <windows.h>

#include <richedit.h>
#include <utility>

#include "controls/FittedComboItems.h"
#include "controls/LanguageList.h"
#include "controls/RichEditCtrl.h"
#include "languages/Languages.h"
#include "resource.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "support/FakeRequests.h"
#include "support/ServiceFixtures.h"
#include "support/TestWindows.h"
#include "windows/main/MainWindow.h"

namespace {

using windows::ComputePaneLayout;
using windows::PaneLayoutInput;

struct PaneCase {
    const char* name;
    bool backTranslation;
    int lowerHeight;
    LONG serviceTop;
    RECT translation;
    // The splitter and back rectangles are compared just for cases with backTranslation on, so the
    // "off" case leaves them empty.
    RECT splitter;
    RECT back;
};

// RECT is a plain C struct without a comparison of its own.
bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The source field spans x 10..300; the language row ends at y 150, so the
// translation field starts at 153; the service buttons start at the given top.
const PaneCase kCases[] = {
    {"off: the translation takes everything", false, 100, 400, {10, 153, 300, 397}, {}, {}},
    {"on: the lower pane keeps its height",
     true,
     100,
     400,
     {10, 153, 300, 294},
     {10, 294, 300, 297},
     {10, 297, 300, 397}},
    {"on: one pixel above the minimum", true, 200, 400, {10, 153, 300, 194}, {10, 194, 300, 197}, {10, 197, 300, 397}},
    {"on: exactly the minimum is clamped too",
     true,
     201,
     400,
     {10, 153, 300, 193},
     {10, 193, 300, 196},
     {10, 196, 300, 397}},
    {"on: a lower pane too high gives way",
     true,
     300,
     400,
     {10, 153, 300, 193},
     {10, 193, 300, 196},
     {10, 196, 300, 397}},
    {"on: a collapsed lower pane sits at the bottom",
     true,
     0,
     400,
     {10, 153, 300, 394},
     {10, 394, 300, 397},
     {10, 397, 300, 397}},
    {"on: no room at all leaves the lower pane empty, never inverted",
     true,
     50,
     180,
     {10, 153, 300, 193},
     {10, 193, 300, 196},
     {10, 196, 300, 196}},
};

TEST(PaneLayoutTest, TranslationFieldKeepsItsMinimumAndTheLowerPaneGivesWay) {
    for (const PaneCase& c : kCases) {
        PaneLayoutInput input;
        input.source = {10, 20, 300, 120};
        input.swap = {150, 128, 170, 150};
        input.serviceButtons = {3, c.serviceTop, 307, c.serviceTop + 20};
        input.lowerHeight = c.lowerHeight;
        input.backTranslation = c.backTranslation;
        input.gap = 3;
        // With the bottom at 400 - 3 = 397, a lower height of 200 puts the splitter at 194..197
        // and leaves the translation 194 - 153 = 41 pixels. At 201 it has exactly 40, and larger
        // heights stop there.
        input.upperMinimum = 40;
        const windows::PaneLayout layout = ComputePaneLayout(input);
        EXPECT_TRUE(layout.translation == c.translation) << c.name;
        if (c.backTranslation) {
            EXPECT_TRUE(layout.splitter == c.splitter) << c.name;
            EXPECT_TRUE(layout.backTranslation == c.back) << c.name;
            EXPECT_GE(layout.backTranslation.bottom, layout.backTranslation.top) << c.name;
        }
    }
}

// "The cat" in English, translated into Spanish by the service.
services::TranslateData CatRecord(int serviceId) {
    services::TranslateData record;
    record.serviceId = serviceId;
    record.text = L"The cat";
    record.sourceLang = 17;
    record.translation = L"El gato";
    record.translationLang = 50;
    return record;
}

// A translation that another service made because the current one could not be reached names that
// service and leaves the current one as it is; one of another service opened from the history makes it current.
TEST(MainWindowRecordTest, AStandInServiceIsNamedAndNotMadeCurrent) {
    ASSERT_TRUE(controls::RichEditCtrl::LoadLibrary());
    const testing_support::LoadedServices loaded{{5, L"Apertium (local)"}, {12, L"Apertium"}};
    ASSERT_TRUE(loaded.Started());
    services::ServicesFactory& factory = services::GetServicesFactory();
    ASSERT_TRUE(factory.SelectService(5));
    testing_support::TestWindow owner;
    testing_support::FakeRequests requests;
    windows::MainWindow main{requests};
    main.ShowMainWindow(owner.Get());
    ASSERT_NE(main.Handle(), nullptr);
    ShowWindow(main.Handle(), SW_HIDE);

    services::TranslateData record = CatRecord(12);
    record.fallback = true;
    const auto header = [&main] {
        wchar_t text[128] = {};
        GetDlgItemTextW(main.Handle(), IDC_MAIN_HEADER, text, 128);
        return std::wstring(text);
    };
    EXPECT_TRUE(main.LoadRecord(&record, true));
    EXPECT_EQ(header(), L"English to Spanish (Apertium)");
    EXPECT_EQ(factory.CurrentService()->GetId(), 5);

    record.fallback = false;
    EXPECT_TRUE(main.LoadRecord(&record, true));
    EXPECT_EQ(header(), L"English to Spanish");
    EXPECT_EQ(factory.CurrentService()->GetId(), 12);
    SendMessageW(main.Handle(), WM_CLOSE, 0, 0);
    testing_support::PumpMessages();
}

// The rectangle of a control of the field's dialog in the field's client coordinates.
RECT InField(HWND field, HWND control) {
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, field, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The window has no owner (only such a window gets a taskbar button), and the text of both fields
// ends left of the buttons that sit in them, at any size; the copy button waits for a translation.
TEST(MainWindowLayoutTest, UnownedWithTheFieldsTextClearOfTheirButtons) {
    ASSERT_TRUE(controls::RichEditCtrl::LoadLibrary());
    const testing_support::LoadedServices loaded{{5, L"Apertium (local)"}};
    ASSERT_TRUE(loaded.Started());
    // Closing saves the placement the sizes below leave: the tests after this one start from the default.
    const settings::Settings kept = settings::GetSettings();
    testing_support::TestWindow application;
    testing_support::FakeRequests requests;
    windows::MainWindow main{requests};
    main.ShowMainWindow(application.Get());
    ASSERT_NE(main.Handle(), nullptr);
    EXPECT_EQ(GetWindow(main.Handle(), GW_OWNER), nullptr);
    EXPECT_NE(GetWindowLongPtrW(main.Handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

    HWND copy = GetDlgItem(main.Handle(), IDC_MAIN_COPY_TRANSLATION);
    EXPECT_FALSE(IsWindowEnabled(copy));
    const services::TranslateData record = CatRecord(5);
    ASSERT_TRUE(main.LoadRecord(&record, true));
    EXPECT_TRUE(IsWindowEnabled(copy));

    const struct {
        int field;
        int leftmostButton;
    } fields[] = {{IDC_MAIN_SOURCE, IDC_MAIN_PLAY_SOURCE}, {IDC_MAIN_TRANSLATION, IDC_MAIN_COPY_TRANSLATION}};
    for (SIZE size : {SIZE{500, 420}, SIZE{800, 600}, SIZE{420, 360}}) {
        SetWindowPos(main.Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (const auto& entry : fields) {
            SCOPED_TRACE(testing::Message() << "field " << entry.field << " at " << size.cx << " x " << size.cy);
            HWND field = GetDlgItem(main.Handle(), entry.field);
            RECT format{};
            SendMessageW(field, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
            const RECT button = InField(field, GetDlgItem(main.Handle(), entry.leftmostButton));
            EXPECT_LT(format.right, button.left);
            // Only the buttons' room is taken.
            EXPECT_GT(format.right, button.left - 8);
        }
        // The copy button sits left of the listen button, on its line.
        HWND translation = GetDlgItem(main.Handle(), IDC_MAIN_TRANSLATION);
        const RECT play = InField(translation, GetDlgItem(main.Handle(), IDC_MAIN_PLAY_TRANSLATION));
        const RECT copied = InField(translation, copy);
        EXPECT_LE(copied.right, play.left);
        EXPECT_EQ(copied.top, play.top);
    }
    EXPECT_FALSE(main.LoadRecord(nullptr, true));
    EXPECT_FALSE(IsWindowEnabled(copy));
    // Destroyed with the program though nothing owns it: the object's destruction ends it.
    SendMessageW(main.Handle(), WM_CLOSE, 0, 0);
    testing_support::PumpMessages();
    settings::GetSettings() = kept;
}

// The target list's automatic choice, at the window's default size, measured
// with the font the list draws with; a text that is cut gets its ellipsis and
// its tooltip.
TEST(MainWindowListsTest, TheAutomaticChoiceFitsTheTargetListAndALongerTextEndsInAnEllipsis) {
    ASSERT_TRUE(controls::RichEditCtrl::LoadLibrary());
    const testing_support::LoadedServices loaded{{5, L"Apertium (local)"}};
    ASSERT_TRUE(loaded.Started());
    settings::Settings& settings = settings::GetSettings();
    const settings::Settings kept = settings;
    testing_support::TestWindow owner;
    testing_support::FakeRequests requests;
    for (const auto& [first, second] : {std::pair{17, 46}, std::pair{17, 50}, std::pair{23, 21}}) {
        settings.languageFirst = first;
        settings.languageSecond = second;
        settings.languageTo = languages::kLanguageAuto;
        windows::MainWindow main{requests};
        main.ShowMainWindow(owner.Get());
        ASSERT_NE(main.Handle(), nullptr);
        HWND target = GetDlgItem(main.Handle(), IDC_MAIN_LANGUAGE_TO);
        ASSERT_EQ(controls::GetListItemData(-1, target), languages::kLanguageAuto);
        const std::wstring text = controls::AutoPairText(first, second);
        EXPECT_EQ(controls::ShownComboItemText(target, -1, controls::ComboPart::Closed), text);
        EXPECT_EQ(controls::ComboItemTip(target, -1, controls::ComboPart::Closed), L"");

        // Half as wide, the list cuts the same text.
        RECT box{};
        GetWindowRect(target, &box);
        SetWindowPos(target, nullptr, 0, 0, (box.right - box.left) / 2, box.bottom - box.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        const std::wstring cut = controls::ShownComboItemText(target, -1, controls::ComboPart::Closed);
        ASSERT_FALSE(cut.empty());
        EXPECT_LT(cut.size(), text.size());
        // DrawText's ellipsis: three dots under Wine, one character on Windows.
        EXPECT_TRUE(cut.ends_with(L"...") || cut.ends_with(L"\u2026")) << cut;
        EXPECT_EQ(controls::ComboItemTip(target, -1, controls::ComboPart::Closed), text);
        SendMessageW(main.Handle(), WM_CLOSE, 0, 0);
        testing_support::PumpMessages();
    }
    settings = kept;
}

} // namespace
