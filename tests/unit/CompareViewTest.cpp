#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/CompareListCtrl.h"
#include "controls/RichEditCtrl.h"
#include "history/HistoryStore.h"
#include "resource.h"
#include "services/CompareEngine.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "support/FakeRequests.h"
#include "support/RealInput.h"
#include "support/ServiceFixtures.h"
#include "support/TestWindows.h"
#include "utils/PostedObject.h"
#include "windows/main/MainWindow.h"

namespace {

using controls::CompareListCtrl;
using controls::CompareListRow;
using State = controls::CompareListRow::State;

std::vector<CompareListRow> Rows(std::initializer_list<std::pair<int, const wchar_t*>> services) {
    std::vector<CompareListRow> rows;
    for (const auto& [id, name] : services) {
        CompareListRow row;
        row.service = {id, name};
        rows.push_back(std::move(row));
    }
    return rows;
}

services::CompareRow Reply(uint64_t run, size_t index, int serviceId, const wchar_t* translation) {
    services::CompareRow row;
    row.run = run;
    row.index = index;
    row.service.id = serviceId;
    row.record.serviceId = serviceId;
    row.record.text = L"The cat";
    row.record.sourceLang = 17;
    row.record.translationLang = 50;
    row.record.translation = translation;
    row.elapsedMs = 120;
    return row;
}

services::CompareRow Failure(uint64_t run, size_t index, int serviceId, const wchar_t* message) {
    services::CompareRow row = Reply(run, index, serviceId, L"");
    row.code = services::ResultCode::NoReply;
    row.message = message;
    return row;
}

// The darkest grey level of the row's text, below its header line.
int DarkestText(const CompareListCtrl& list, size_t index) {
    const RECT rect = list.RowRect(index);
    const int middle = (rect.top + rect.bottom) / 2;
    int darkest = 255;
    for (int y = middle; y < rect.bottom - 2; ++y) {
        for (int x = rect.left + 2; x < std::min<LONG>(rect.right, 160); ++x) {
            const COLORREF pixel = testing_support::ScreenPixel(list.Handle(), x, y);
            darkest = std::min(darkest, (GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel)) / 3);
        }
    }
    return darkest;
}

// Records the picks the list tells its parent about.
struct Picks {
    std::vector<std::pair<WPARAM, LPARAM>> seen;

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR data) {
        if (message == controls::UWM_COMPARE_PICK) {
            reinterpret_cast<Picks*>(data)->seen.emplace_back(wParam, lParam);
            return 0;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
};

class CompareListTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(list_.Create(parent_.Get(), 7));
        SetWindowPos(list_.Handle(), nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_SHOWWINDOW);
        ShowWindow(parent_.Get(), SW_SHOWNA);
        ASSERT_TRUE(SetWindowSubclass(parent_.Get(), &Picks::Procedure, 1, reinterpret_cast<DWORD_PTR>(&picks_)));
        list_.Begin(kRun, Rows({{5, L"Apertium (local)"}, {12, L"Apertium"}, {30, L"Slow"}}));
    }
    void TearDown() override { RemoveWindowSubclass(parent_.Get(), &Picks::Procedure, 1); }

    void Click(size_t index, UINT message) {
        const RECT rect = list_.RowRect(index);
        SendMessageW(list_.Handle(), message, MK_LBUTTON, MAKELPARAM(rect.left + 20, (rect.top + rect.bottom) / 2));
    }

    static constexpr uint64_t kRun = 41;
    testing_support::TestWindow parent_;
    CompareListCtrl list_;
    Picks picks_;
};

// Rows stand in the run's order whatever order their replies come in; a
// reply of another run, or for a row the run does not have, changes nothing;
// a failure shows its message dimmed beside a translation drawn in full.
TEST_F(CompareListTest, RowsKeepTheirOrderAndFillInAsRepliesArrive) {
    ASSERT_EQ(list_.Rows().size(), 3u);
    for (const CompareListRow& row : list_.Rows()) {
        EXPECT_EQ(row.state, State::Waiting);
    }
    EXPECT_LT(list_.RowRect(0).bottom, list_.RowRect(1).bottom);
    EXPECT_LT(list_.RowRect(1).bottom, list_.RowRect(2).bottom);

    EXPECT_FALSE(list_.Accept(Reply(kRun + 1, 0, 5, L"El gato"))) << "another run";
    EXPECT_FALSE(list_.Accept(Reply(kRun, 3, 40, L"El gato"))) << "no such row";
    EXPECT_TRUE(list_.Accept(Reply(kRun, 1, 12, L"El gato")));
    EXPECT_TRUE(list_.Accept(Failure(kRun, 0, 5, L"No data returned.")));

    const std::vector<CompareListRow>& rows = list_.Rows();
    EXPECT_EQ(rows[0].service.name, L"Apertium (local)");
    EXPECT_EQ(rows[0].state, State::Failed);
    EXPECT_EQ(rows[0].text, L"No data returned.");
    EXPECT_EQ(rows[1].state, State::Translated);
    EXPECT_EQ(rows[1].text, L"El gato");
    EXPECT_EQ(rows[1].record.serviceId, 12);
    EXPECT_EQ(rows[2].state, State::Waiting);
    wchar_t text[512] = {};
    GetWindowTextW(list_.Handle(), text, 512);
    EXPECT_EQ(std::wstring(text), L"Apertium (local)\t120 ms\tNo data returned.\nApertium\t120 ms\tEl gato\nSlow\t"
                                  L"Waiting for a reply\x2026\t")
        << "the rows as programs that read windows see them";

    UpdateWindow(list_.Handle());
    const int failed = DarkestText(list_, 0);
    const int translated = DarkestText(list_, 1);
    EXPECT_LT(translated, 100) << "the translation is drawn in the window's text colour";
    EXPECT_GT(failed, translated + 40) << "the message is dimmed";
}

// Cancelling stops the waiting: a late reply of the run is not shown.
TEST_F(CompareListTest, ACancelledRunTakesNoLateReply) {
    ASSERT_TRUE(list_.Accept(Reply(kRun, 0, 5, L"El gato")));
    list_.Cancel();
    EXPECT_EQ(list_.Run(), 0u);
    EXPECT_FALSE(list_.Accept(Reply(kRun, 2, 30, L"Gato lento")));
    EXPECT_EQ(list_.Rows()[0].state, State::Translated);
    EXPECT_EQ(list_.Rows()[1].state, State::Dropped);
    EXPECT_EQ(list_.Rows()[2].state, State::Dropped);
}

// A click on a translated row picks it and tells the parent, a double click
// says so too; a row without a translation cannot be picked.
TEST_F(CompareListTest, AClickPicksATranslatedRowOnly) {
    ASSERT_TRUE(list_.Accept(Reply(kRun, 2, 30, L"Gato lento")));
    ASSERT_TRUE(list_.Accept(Failure(kRun, 0, 5, L"No data returned.")));
    Click(1, WM_LBUTTONDOWN);
    Click(0, WM_LBUTTONDOWN);
    EXPECT_TRUE(picks_.seen.empty());
    EXPECT_EQ(list_.Picked(), -1);

    Click(2, WM_LBUTTONDOWN);
    Click(2, WM_LBUTTONDBLCLK);
    const std::vector<std::pair<WPARAM, LPARAM>> expected{{2, 0}, {2, 1}};
    EXPECT_EQ(picks_.seen, expected);
    EXPECT_EQ(list_.Picked(), 2);
}

std::wstring DialogText(HWND dialog, int id) {
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

void PostRow(HWND window, services::CompareRow row) {
    ASSERT_TRUE(utils::PostOwned(window, services::UWM_COMPARE_ROW, std::make_unique<services::CompareRow>(row)));
    testing_support::PumpMessages();
}

// In the main window: the compare view takes the translation field's place;
// the current service's row is the result until the user picks another,
// which becomes the result without its service becoming current (a double
// click makes it current) and takes the run's one History entry; a changed
// text ends the run.
class MainWindowCompareTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controls::RichEditCtrl::LoadLibrary());
        ASSERT_TRUE(loaded_.Started());
        ASSERT_TRUE(factory_.SelectService(5));
        settings::GetSettings().compareServices = true;
        settings::GetSettings().enableHistory = true;
        history::GetHistoryStore().Clear();
        main_.ShowMainWindow(owner_.Get());
        ASSERT_NE(main_.Handle(), nullptr);
        ShowWindow(main_.Handle(), SW_HIDE);
    }
    void TearDown() override {
        SendMessageW(main_.Handle(), WM_CLOSE, 0, 0);
        testing_support::PumpMessages();
        history::GetHistoryStore().Clear();
        settings::GetSettings() = kept_;
    }

    const settings::Settings kept_ = settings::GetSettings();
    const testing_support::LoadedServices loaded_{{5, L"Apertium (local)"}, {12, L"Apertium"}};
    services::ServicesFactory& factory_ = services::GetServicesFactory();
    testing_support::TestWindow owner_;
    testing_support::FakeRequests requests_;
    windows::MainWindow main_{requests_};
};

TEST_F(MainWindowCompareTest, APickedRowIsTheResultAndHistoryKeepsItOnce) {
    HWND translation = GetDlgItem(main_.Handle(), IDC_MAIN_TRANSLATION);
    HWND view = GetDlgItem(main_.Handle(), IDC_MAIN_COMPARE);
    ASSERT_EQ(view, main_.CompareList().Handle());
    EXPECT_NE(GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(GetWindowLongPtrW(translation, GWL_STYLE) & WS_VISIBLE, 0);

    constexpr uint64_t kRun = 77;
    main_.CompareList().Begin(kRun, Rows({{5, L"Apertium (local)"}, {12, L"Apertium"}}));
    PostRow(main_.Handle(), Reply(kRun, 1, 12, L"Gato"));
    EXPECT_EQ(main_.CompareList().Picked(), -1) << "another service's row waits to be picked";
    PostRow(main_.Handle(), Reply(kRun, 0, 5, L"El gato"));
    EXPECT_EQ(main_.CompareList().Picked(), 0);
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_TRANSLATION), L"El gato");

    SendMessageW(main_.Handle(), controls::UWM_COMPARE_PICK, 1, 0);
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_TRANSLATION), L"Gato");
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_HEADER), L"English to Spanish (Apertium)");
    EXPECT_EQ(factory_.CurrentService()->GetId(), 5);
    ASSERT_EQ(history::GetHistoryStore().Count(), 1u);
    EXPECT_EQ(history::GetHistoryStore().At(0)->serviceId, 12);

    SendMessageW(main_.Handle(), controls::UWM_COMPARE_PICK, 0, 1);
    EXPECT_EQ(factory_.CurrentService()->GetId(), 5);
    SendMessageW(main_.Handle(), controls::UWM_COMPARE_PICK, 1, 1);
    EXPECT_EQ(factory_.CurrentService()->GetId(), 12);
    ASSERT_EQ(history::GetHistoryStore().Count(), 1u);
    EXPECT_EQ(history::GetHistoryStore().At(0)->serviceId, 12);

    // A changed text: what is still on its way for the old one is not shown.
    main_.CompareList().Begin(kRun + 1, Rows({{5, L"Apertium (local)"}, {12, L"Apertium"}}));
    SendMessageW(main_.Handle(), controls::UWM_EDIT_CHANGED,
                 reinterpret_cast<WPARAM>(GetDlgItem(main_.Handle(), IDC_MAIN_SOURCE)), 0);
    PostRow(main_.Handle(), Reply(kRun + 1, 0, 5, L"El perro"));
    EXPECT_EQ(main_.CompareList().Rows()[0].state, State::Dropped);
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_TRANSLATION), L"Gato");
}

} // namespace
