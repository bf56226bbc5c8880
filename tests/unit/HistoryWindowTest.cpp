// The history window against the process-wide store and a stand-in for the
// worker: the list mirrors the store through its observers, and Open asks the
// worker with its own copy of the entry, which then opens in the main window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "resource.h"
#include "support/FakeRequests.h"
#include "support/TestWindows.h"
#include "ui/WindowImpl.h"
#include "windows/history/HistoryWindow.h"

namespace {

using services::TranslateData;

TranslateData Record(const std::wstring& text, int service = 5) {
    TranslateData record;
    record.serviceId = service;
    record.text = text;
    record.sourceLang = 17;
    record.translation = L"[" + text + L"]";
    record.translationLang = 50;
    record.time = 134000000000000000ull;
    return record;
}

class HistoryWindowTest : public testing::Test {
protected:
    void SetUp() override { store.Clear(); }

    void TearDown() override {
        if (window.Exists()) {
            ShowWindow(window.Handle(), SW_HIDE);
            window.Destroy();
        }
        store.Clear();
    }

    void Open() {
        window.ShowHistoryWindow(owner.Get());
        ASSERT_TRUE(window.Exists());
        list = GetDlgItem(window.Handle(), IDC_HISTORY_LIST);
        ASSERT_NE(list, nullptr);
    }

    LRESULT Count() const { return SendMessageW(list, LB_GETCOUNT, 0, 0); }
    LRESULT Selected() const { return SendMessageW(list, LB_GETCURSEL, 0, 0); }
    void Command(WORD id) { SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }

    // Every item carries the store's entry at the same index.
    void ExpectMirror() const {
        ASSERT_EQ(static_cast<size_t>(Count()), store.Count());
        for (size_t i = 0; i < store.Count(); ++i) {
            EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, i, 0), reinterpret_cast<LRESULT>(store.At(i))) << i;
        }
    }

    history::HistoryStore& store = history::GetHistoryStore();
    testing_support::TestWindow owner;
    testing_support::FakeRequests requests;
    std::vector<TranslateData> opened;
    windows::HistoryWindow window{requests, [this](const TranslateData& record) { opened.push_back(record); }};
    HWND list = nullptr;
};

TEST_F(HistoryWindowTest, OpenAsksTheWorkerWithItsOwnCopyOnlyWhenTheWorkerIsIdle) {
    for (const wchar_t* text : {L"one", L"two", L"three"}) {
        const TranslateData record = Record(text);
        store.Add(&record);
    }
    Open();
    ExpectMirror();
    EXPECT_EQ(Selected(), 2);

    SendMessageW(list, LB_SETCURSEL, 0, 0);
    Command(ID_HISTORY_OPEN);
    testing_support::PumpMessages();
    ASSERT_EQ(requests.asked.size(), 1u);
    EXPECT_EQ(requests.asked[0].request.action, worker::Action::Render);
    EXPECT_EQ(requests.asked[0].replyTo, window.Handle());
    // The history may be cleared before the main window shows the entry.
    Command(IDC_HISTORY_CLEAR);
    EXPECT_EQ(Count(), 0);
    ASSERT_TRUE(requests.Answer(0, requests.asked[0].request.record));
    testing_support::PumpMessages();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].text, L"one");
    EXPECT_EQ(opened[0].translation, L"[one]");

    // Nothing selected, or a busy worker: nothing is queued.
    Command(ID_HISTORY_OPEN);
    const TranslateData record = Record(L"four");
    store.Add(&record);
    requests.idle = false;
    Command(ID_HISTORY_OPEN);
    testing_support::PumpMessages();
    EXPECT_EQ(requests.asked.size(), 1u);
}

TEST_F(HistoryWindowTest, TheListFollowsAddsMovesRemovalsAndTheLimit) {
    Open();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Selected(), LB_ERR);

    for (int i = 0; i < 80; ++i) {
        const TranslateData record = Record(L"entry " + std::to_wstring(i));
        store.Add(&record);
    }
    ExpectMirror();
    EXPECT_EQ(Selected(), 79);

    // A full store lets its oldest go; the new entry is last and selected.
    const TranslateData newest = Record(L"newest");
    store.Add(&newest);
    ExpectMirror();
    EXPECT_EQ(Count(), 80);
    EXPECT_EQ(Selected(), 79);

    // An older duplicate moves to the end (a full store still lets its oldest
    // go first): the list is refilled, the moved entry selected.
    const TranslateData again = Record(L"entry 10");
    store.Add(&again);
    ExpectMirror();
    ASSERT_EQ(store.Count(), 79u);
    EXPECT_EQ(store.At(78)->text, L"entry 10");
    EXPECT_EQ(Selected(), 78);

    SendMessageW(list, LB_SETCURSEL, 0, 0);
    const std::wstring deleted = store.At(0)->text;
    Command(ID_HISTORY_DELETE);
    ExpectMirror();
    EXPECT_EQ(Count(), 78);
    ASSERT_NE(store.At(0), nullptr);
    EXPECT_NE(store.At(0)->text, deleted);
}

TEST_F(HistoryWindowTest, SwitchingHistoryOffClosesTheWindow) {
    Open();
    settings::GetSettings().enableHistory = true;
    windows::NotifySettingsChanged(windows::kChangeHistory);
    testing_support::PumpMessages();
    EXPECT_TRUE(window.Exists()) << "switched on: it stays";
    settings::GetSettings().enableHistory = false;
    windows::NotifySettingsChanged(windows::kChangeHistory);
    testing_support::PumpMessages();
    EXPECT_FALSE(window.Exists());
    settings::GetSettings().enableHistory = true;
}

TEST(HistoryHeader, NumbersOutsideTheTableReadAsUnknownWithTheNoFlagImage) {
    TranslateData entry = Record(L"hand edited", 12345);
    entry.sourceLang = 999;
    entry.translationLang = -7;
    const std::wstring header = windows::HistoryWindow::HeaderText(entry);
    EXPECT_NE(header.find(L" - Unknown to Unknown ()"), std::wstring::npos) << header;
    // The date in the short form of the interface language, which the test program leaves at the user's.
    const FILETIME count{static_cast<DWORD>(entry.time & 0xFFFFFFFFu), static_cast<DWORD>(entry.time >> 32)};
    SYSTEMTIME calendar{};
    ASSERT_TRUE(FileTimeToSystemTime(&count, &calendar));
    wchar_t date[80] = {};
    ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &calendar, nullptr, date, 80), 0);
    EXPECT_EQ(header.rfind(std::wstring(date) + L" ", 0), 0u) << header;
    EXPECT_EQ(windows::HistoryWindow::FlagImage(999), 0);
    EXPECT_EQ(windows::HistoryWindow::FlagImage(-7), 0);
    EXPECT_EQ(windows::HistoryWindow::FlagImage(1), 0);
    EXPECT_EQ(windows::HistoryWindow::FlagImage(17), 16);
    EXPECT_EQ(windows::HistoryWindow::FlagImage(59), 58);
}

} // namespace
