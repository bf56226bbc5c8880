#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <richedit.h>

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
#include "ui/Fonts.h"
#include "utils/PostedObject.h"
#include "windows/main/MainWindow.h"
#include "windows/popup/WindowPopup.h"
#include "windows/options/SettingsChange.h"

namespace {

using controls::CompareListCtrl;
using controls::CompareListRow;
using State = controls::CompareListRow::State;
using windows::WindowPopup;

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

// A translation's own tabs and line breaks: the row draws its lines (and grows with them), while the
// window text keeps one line per row with its three parts apart.
TEST_F(CompareListTest, ATranslationsLineBreaksAreDrawnButKeptOutOfTheWindowText) {
    ASSERT_TRUE(list_.Accept(Reply(kRun, 0, 5, L"El gato")));
    ASSERT_TRUE(list_.Accept(Reply(kRun, 1, 12, L"Uno\tdos\r\nTres\n\ncuatro")));
    const RECT single = list_.RowRect(0);
    const RECT broken = list_.RowRect(1);
    TEXTMETRICW metrics{};
    {
        HDC dc = GetDC(list_.Handle());
        HGDIOBJ old = SelectObject(dc, list_.TextFont());
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(list_.Handle(), dc);
    }
    EXPECT_GE(broken.bottom - broken.top, single.bottom - single.top + 3 * metrics.tmHeight)
        << "four lines of text in place of one";
    wchar_t text[512] = {};
    GetWindowTextW(list_.Handle(), text, 512);
    EXPECT_EQ(std::wstring(text), L"Apertium (local)\t120 ms\tEl gato\nApertium\t120 ms\tUno dos Tres cuatro\nSlow\t"
                                  L"Waiting for a reply\x2026\t");
}

// The rows' font is the face at the size asked for, as a text field's text: a larger size, taller rows.
TEST_F(CompareListTest, TheRowsTakeTheFaceAndSizeTheyAreGiven) {
    ASSERT_TRUE(list_.Accept(Reply(kRun, 0, 5, L"El gato")));
    struct Case {
        const wchar_t* face;
        int points;
    };
    int previousHeight = 0;
    for (const Case& c : {Case{L"Arial", 9}, Case{L"Arial", 14}, Case{L"Courier New", 20}}) {
        list_.SetTextFont(c.face, c.points);
        LOGFONTW font{};
        ASSERT_NE(GetObjectW(list_.TextFont(), sizeof(font), &font), 0);
        EXPECT_EQ(std::wstring(font.lfFaceName), c.face);
        EXPECT_EQ(font.lfHeight, -MulDiv(c.points, ui::ScreenDpi(), 72)) << c.points;
        const RECT row = list_.RowRect(0);
        EXPECT_GT(row.bottom - row.top, previousHeight) << c.points;
        previousHeight = row.bottom - row.top;
    }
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
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_HEADER), L"English to Spanish") << "the current service's own row";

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

// Where the rows end: above the listen and copy buttons, which act on the picked row, at every size.
TEST_F(MainWindowCompareTest, TheRowsEndAboveTheTranslationsButtons) {
    const auto rect = [this](int id) {
        RECT r{};
        GetWindowRect(GetDlgItem(main_.Handle(), id), &r);
        return r;
    };
    for (const bool back : {false, true}) {
        // The back-translation pane is laid out as the window opens.
        settings::GetSettings().backTranslation = back;
        SendMessageW(main_.Handle(), WM_CLOSE, 0, 0);
        testing_support::PumpMessages();
        main_.ShowMainWindow(owner_.Get());
        ShowWindow(main_.Handle(), SW_HIDE);
        main_.CompareList().Begin(5, Rows({{5, L"Apertium (local)"}, {12, L"Apertium"}}));
        for (const SIZE size : {SIZE{350, 300}, SIZE{520, 640}, SIZE{900, 420}}) {
            SetWindowPos(main_.Handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            testing_support::PumpMessages();
            const RECT list = rect(IDC_MAIN_COMPARE);
            const RECT field = rect(IDC_MAIN_TRANSLATION);
            const std::string where = std::to_string(size.cx) + "x" + std::to_string(size.cy) + (back ? " back" : "");
            EXPECT_GT(list.bottom - list.top, 0) << where;
            EXPECT_EQ(list.top, field.top) << where;
            for (int button : {IDC_MAIN_PLAY_TRANSLATION, IDC_MAIN_COPY_TRANSLATION}) {
                const RECT own = rect(button);
                EXPECT_LE(list.bottom, own.top) << where << " button " << button;
                EXPECT_LE(own.bottom, field.bottom) << where << " button " << button << " stays in the field's place";
            }
        }
    }
}

// The rows use the translation field's face and the TextSize setting, and follow a change of it.
TEST_F(MainWindowCompareTest, TheRowsUseTheTranslationFieldsFontAndSize) {
    HWND field = GetDlgItem(main_.Handle(), IDC_MAIN_TRANSLATION);
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_FACE;
    SendMessageW(field, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    for (int size : {9, 16}) {
        settings::GetSettings().textSize = size;
        windows::NotifySettingsChanged(windows::kChangeTextSize);
        testing_support::PumpMessages();
        LOGFONTW font{};
        ASSERT_NE(GetObjectW(main_.CompareList().TextFont(), sizeof(font), &font), 0);
        EXPECT_EQ(std::wstring(font.lfFaceName), std::wstring(format.szFaceName)) << size;
        EXPECT_EQ(font.lfHeight, -MulDiv(size, ui::ScreenDpi(), 72)) << size;
    }
}

// A service button with the rows there: the service becomes current and its row the result, kept by History
// once; nothing is asked again. A row still waiting becomes the result when it comes.
TEST_F(MainWindowCompareTest, AServiceButtonPicksItsServicesRowWithoutANewRequest) {
    constexpr uint64_t kRun = 90;
    main_.CompareList().Begin(kRun, Rows({{5, L"Apertium (local)"}, {12, L"Apertium"}}));
    PostRow(main_.Handle(), Reply(kRun, 0, 5, L"El gato"));
    const auto press = [this](int serviceId) {
        const std::vector<services::ITranslateService*> order = factory_.Services();
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i]->GetId() == serviceId) {
                SendMessageW(main_.Handle(), controls::UWM_GROUP_SELECT, i, serviceId);
            }
        }
        testing_support::PumpMessages();
    };
    press(12);
    EXPECT_EQ(factory_.CurrentService()->GetId(), 12);
    EXPECT_EQ(main_.CompareList().Picked(), -1) << "its row still waits";
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_TRANSLATION), L"El gato");
    PostRow(main_.Handle(), Reply(kRun, 1, 12, L"Gato"));
    EXPECT_EQ(main_.CompareList().Picked(), 1);
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_TRANSLATION), L"Gato");
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_HEADER), L"English to Spanish");

    press(5);
    EXPECT_EQ(factory_.CurrentService()->GetId(), 5);
    EXPECT_EQ(main_.CompareList().Picked(), 0);
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_TRANSLATION), L"El gato");
    EXPECT_EQ(main_.CompareList().Run(), kRun) << "no new run";
    EXPECT_TRUE(requests_.asked.empty());
    ASSERT_EQ(history::GetHistoryStore().Count(), 1u);
    EXPECT_EQ(history::GetHistoryStore().At(0)->serviceId, 5);
}

// A record from elsewhere (History, the popup) is shown in the translation field, visibly, in place of the
// rows of another text; New gives the rows their place back for the next run.
TEST_F(MainWindowCompareTest, ALoadedRecordIsShownInTheTranslationField) {
    constexpr uint64_t kRun = 91;
    main_.CompareList().Begin(kRun, Rows({{5, L"Apertium (local)"}, {12, L"Apertium"}}));
    services::TranslateData record = Reply(kRun, 0, 12, L"El perro").record;
    record.text = L"The dog";
    const auto visible = [this](int id) {
        return (GetWindowLongPtrW(GetDlgItem(main_.Handle(), id), GWL_STYLE) & WS_VISIBLE) != 0;
    };
    EXPECT_TRUE(main_.LoadRecord(&record, true));
    EXPECT_TRUE(visible(IDC_MAIN_TRANSLATION));
    EXPECT_FALSE(visible(IDC_MAIN_COMPARE));
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_TRANSLATION), L"El perro");
    EXPECT_EQ(DialogText(main_.Handle(), IDC_MAIN_SOURCE), L"The dog");
    EXPECT_EQ(main_.CompareList().Run(), 0u) << "the rows' run is over";
    EXPECT_TRUE(main_.CompareList().Rows().empty());

    EXPECT_FALSE(main_.LoadRecord(nullptr, true));
    EXPECT_FALSE(visible(IDC_MAIN_TRANSLATION));
    EXPECT_TRUE(visible(IDC_MAIN_COMPARE));
}

// The popup with PopupCompareServices on: the worker only captures the text, the popup runs the rows itself
// and its buttons act on the row picked (until then the first one with a translation); History keeps the
// picked row once (until then the current service's); hiding ends the run.
class PopupCompareTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(controls::RichEditCtrl::LoadLibrary());
        ASSERT_TRUE(loaded_.Started());
        ASSERT_TRUE(factory_.SelectService(12));
        settings::GetSettings().popupCompareServices = true;
        settings::GetSettings().enableHistory = true;
        history::GetHistoryStore().Clear();
        ASSERT_TRUE(popup_.Create(owner_.Get()));
    }
    void TearDown() override {
        popup_.Hide();
        popup_.Destroy();
        history::GetHistoryStore().Clear();
        settings::GetSettings() = kept_;
    }

    // Asks for the selection and hands the popup the captured text; the run's rows, once the test services
    // (which reach no server) failed, so that the test answers in their place.
    uint64_t StartRun() {
        popup_.TranslateSelection(worker::Placement::AtPoint, POINT{150, 150});
        EXPECT_EQ(requests_.asked.size(), 1u);
        if (requests_.asked.size() != 1) {
            return 0;
        }
        EXPECT_EQ(requests_.asked[0].request.action, worker::Action::Capture) << "the worker only brings the text";
        services::TranslateData captured;
        captured.text = L"The cat";
        captured.sourceLang = 17;
        captured.translationLang = 50;
        EXPECT_TRUE(requests_.Answer(0, captured));
        testing_support::PumpMessages();
        // The cursor over it: the popup does not hide while the test runs.
        RECT window{};
        GetWindowRect(popup_.Handle(), &window);
        SetCursorPos((window.left + window.right) / 2, (window.top + window.bottom) / 2);
        const uint64_t run = popup_.CompareList().Run();
        EXPECT_TRUE(services::GetCompareEngine().Wait(run, 30000));
        testing_support::PumpMessages();
        return run;
    }
    SIZE WindowSize() const {
        RECT rect{};
        GetWindowRect(popup_.Handle(), &rect);
        return SIZE{rect.right - rect.left, rect.bottom - rect.top};
    }
    static int S(int pixels) { return windows::WindowPopupBase::Scaled(pixels); }

    const settings::Settings kept_ = settings::GetSettings();
    const testing_support::LoadedServices loaded_{{5, L"Apertium (local)"}, {12, L"Apertium"}};
    services::ServicesFactory& factory_ = services::GetServicesFactory();
    testing_support::TestWindow owner_;
    testing_support::FakeRequests requests_;
    windows::WindowPopup popup_{requests_, nullptr};
};

TEST_F(PopupCompareTest, TheButtonsActOnThePickedRowAndHistoryKeepsItOnce) {
    const uint64_t run = StartRun();
    ASSERT_NE(run, 0u);
    ASSERT_TRUE(popup_.ShowsRows());
    EXPECT_TRUE(IsWindowVisible(popup_.Handle()));
    EXPECT_FALSE(IsWindowVisible(popup_.TextField().Handle()));
    CompareListCtrl& rows = popup_.CompareList();
    ASSERT_EQ(rows.Rows().size(), 2u);
    EXPECT_EQ(rows.Rows()[0].service.id, 5);
    EXPECT_EQ(rows.Rows()[1].service.id, 12);
    EXPECT_EQ(popup_.ActiveRow(), -1) << "no translation yet";
    // Pinned, so that copying does not hide it.
    popup_.SetAutoHide(false);

    std::vector<HWND> buttons;
    for (HWND child = FindWindowExW(popup_.Handle(), nullptr, L"Linguarist_IconButtonCtrl", nullptr); child != nullptr;
         child = FindWindowExW(popup_.Handle(), child, L"Linguarist_IconButtonCtrl", nullptr)) {
        buttons.push_back(child);
    }
    ASSERT_EQ(buttons.size(), 3u); // close, copy, listen
    const auto copied = [&] {
        SendMessageW(popup_.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(buttons[1]));
        return testing_support::ClipboardText();
    };
    const auto kept = [] {
        const history::HistoryStore& store = history::GetHistoryStore();
        return store.Count() == 1 ? store.At(0)->serviceId : -static_cast<int>(store.Count());
    };

    PostRow(popup_.Handle(), Reply(run, 1, 12, L"Gato"));
    EXPECT_EQ(popup_.ActiveRow(), 1) << "the first row with a translation";
    EXPECT_EQ(copied(), L"Gato");
    EXPECT_EQ(kept(), 12);
    PostRow(popup_.Handle(), Reply(run, 0, 5, L"El gato"));
    EXPECT_EQ(popup_.ActiveRow(), 0) << "a row above it answered";
    EXPECT_EQ(copied(), L"El gato");
    EXPECT_EQ(kept(), 12) << "History keeps the current service's row until the user picks one";

    const RECT second = rows.RowRect(1);
    SendMessageW(rows.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.left + 20, second.top + 4));
    EXPECT_EQ(popup_.ActiveRow(), 1);
    EXPECT_EQ(copied(), L"Gato");
    EXPECT_EQ(kept(), 12);
    EXPECT_EQ(popup_.Record().translation, L"Gato") << "listening and opening act on it too";

    // A service button picks the service's row; nothing is asked again.
    const std::vector<services::ITranslateService*> order = factory_.Services();
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i]->GetId() == 5) {
            SendMessageW(popup_.Handle(), controls::UWM_GROUP_SELECT, i, 5);
        }
    }
    EXPECT_EQ(factory_.CurrentService()->GetId(), 5);
    EXPECT_EQ(popup_.ActiveRow(), 0);
    EXPECT_EQ(copied(), L"El gato");
    EXPECT_EQ(kept(), 5);
    EXPECT_EQ(requests_.asked.size(), 1u);

    popup_.Hide();
    EXPECT_EQ(rows.Run(), 0u) << "hiding ends the run";
    EXPECT_FALSE(rows.Accept(Reply(run, 1, 12, L"Tarde")));
}

// Sized to its rows within the popup's limits; beyond them the rows scroll.
TEST_F(PopupCompareTest, ThePopupFitsItsRowsWithinItsLimitsAndScrollsBeyond) {
    const uint64_t run = StartRun();
    ASSERT_NE(run, 0u);
    PostRow(popup_.Handle(), Reply(run, 0, 5, L"El gato"));
    PostRow(popup_.Handle(), Reply(run, 1, 12, L"Gato"));
    const SIZE small = WindowSize();
    EXPECT_GE(small.cx, S(WindowPopup::kMinWidth));
    EXPECT_LT(small.cx, S(WindowPopup::kMaxWidth));
    EXPECT_LT(small.cy, S(WindowPopup::kMaxHeight));
    const controls::CompareListCtrl& rows = popup_.CompareList();
    RECT client{};
    GetClientRect(rows.Handle(), &client);
    EXPECT_LE(rows.RowRect(1).bottom, client.bottom) << "every row seen whole";

    std::wstring longer;
    for (int i = 0; i < 80; ++i) {
        longer += L"gato negro ";
    }
    PostRow(popup_.Handle(), Reply(run, 1, 12, longer.c_str()));
    const SIZE large = WindowSize();
    EXPECT_GT(large.cx, small.cx) << "as wide as its lines";
    EXPECT_LE(large.cx, S(WindowPopup::kMaxWidth));
    EXPECT_EQ(large.cy, S(WindowPopup::kMaxHeight));
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE};
    ASSERT_TRUE(GetScrollInfo(rows.Handle(), SB_VERT, &info));
    EXPECT_GT(info.nMax + 1, static_cast<int>(info.nPage)) << "the rest scrolls";
}

} // namespace
