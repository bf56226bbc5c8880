#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/SuggestionsListCtrl.h"
#include "settings/Settings.h"
#include "support/FakeHttpServer.h"
#include "support/TestWindows.h"

namespace {

using controls::SuggestionsListCtrl;
using testing_support::FakeHttpServer;
using testing_support::FakeReply;
using testing_support::RecordedRequest;

TEST(ParseSuggestionsTest, ReplyShapes) {
    struct Case {
        const wchar_t* reply;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {LR"(["ap",["apple","apply"]])", {L"apple", L"apply"}},
        {LR"(["ap",["apple",5,null,{"a":1},"apt"],{}])", {L"apple", L"apt"}},
        {LR"(["ap",[]])", {}},
        {LR"(["ap","apple"])", {}},
        {LR"(["ap"])", {}},
        {LR"({"0":"ap","1":["apple"]})", {}},
        {L"not json", {}},
        {L"", {}},
        {LR"(["\u00fcb",["\u00fcber"]])", {L"\u00fcber"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SuggestionsListCtrl::ParseSuggestions(c.reply), c.expected) << c.reply;
    }
}

// The fake service answers [q, [q + "1", q + "2"]] to the first request, and to
// the second one too unless told to keep the first answer empty.
class SuggestionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        server_.SetHandler([this](const RecordedRequest& request) {
            FakeReply reply;
            const std::string query = request.Query();
            const size_t q = query.find("q=");
            // The word is cut out two characters after the start of "q=" and is not decoded, so
            // the answers repeat it in its percent-encoded form.
            const std::string word = q == std::string::npos ? "" : query.substr(q + 2);
            // Only the first request of a lookup carries hl, which is how the handler tells it
            // from the repeat.
            const bool first = query.find("hl=") != std::string::npos;
            if (first && emptyFirst_) {
                reply.body = "[\"" + word + "\",[]]";
            } else {
                // The entry ending in 2 is sent first, so a list reading 1, 2 must have been
                // sorted by the control.
                reply.body = "[\"" + word + "\",[\"" + word + "2\",\"" + word + "1\"]]";
            }
            reply.headers = {{"Content-Type", "application/json; charset=UTF-8"}};
            return reply;
        });
        // Settings are shared by the whole process, so the old host is kept here and put back in
        // TearDown.
        saved_ = settings::GetSettings().suggestHost;
        settings::GetSettings().suggestHost = server_.Host();
        list_.SetOwner(owner_.Get());
    }
    void TearDown() override { settings::GetSettings().suggestHost = saved_; }

    // Asks for `word` and waits for the lookup, serving what it sends.
    void Ask(const std::wstring& word) {
        list_.ShowSuggestions(POINT{200, 200}, word);
        // At most 1000 turns of up to 10 ms, about ten seconds. A message ends a turn early, and
        // each turn serves the queue so that the lookup can finish.
        for (int i = 0; i < 1000 && list_.IsBusy(); ++i) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            testing_support::PumpMessages();
        }
        // A failure here leaves only this helper; the calling test carries on with its next line.
        ASSERT_FALSE(list_.IsBusy());
        // Handles whatever was still queued when the control became idle, so the list and popup
        // are settled before a test reads them.
        testing_support::PumpMessages();
    }

    std::vector<std::wstring> Entries() const {
        std::vector<std::wstring> entries;
        const HWND list = list_.ListHandle();
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            // LB_GETTEXT takes no buffer size, so entries used in these tests must fit 256
            // characters including the terminator.
            wchar_t text[256] = {};
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            entries.emplace_back(text);
        }
        return entries;
    }

    FakeHttpServer server_;
    bool emptyFirst_ = false;
    std::wstring saved_;
    testing_support::TestWindow owner_;
    // Declared after owner_ and therefore destroyed before it, while the owner window still
    // exists.
    SuggestionsListCtrl list_;
};

TEST_F(SuggestionsTest, FirstRequestCarriesLanguageAndEncodedWordAndTheListShowsSorted) {
    Ask(L"a b&c=\u00e9");
    const std::vector<RecordedRequest> seen = server_.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].Path(), "/complete/search");
    EXPECT_EQ(seen[0].Query(), "json&client=firefox&ds=d&hl=en&q=a%20b%26c%3D%C3%A9");
    EXPECT_EQ(seen[0].Header("Accept-Language"), "en;q=0.8,en-US;q=0.6,en;q=0.4");

    const HWND popup = list_.Handle();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(IsWindowVisible(popup));
    RECT rect{};
    GetWindowRect(popup, &rect);
    EXPECT_EQ(rect.left, 200);
    EXPECT_EQ(rect.top, 200);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner_.Get());
    const std::wstring sent = L"a%20b%26c%3D%C3%A9";
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{sent + L"1", sent + L"2"}));
    // The first entry is selected as soon as the list appears, so a commit has something to send
    // without a key press.
    EXPECT_EQ(SendMessageW(list_.ListHandle(), LB_GETCURSEL, 0, 0), 0);
    ShowWindow(popup, SW_HIDE);
}

TEST_F(SuggestionsTest, EmptyFirstAnswerAsksAgainWithoutLanguageStillEncoded) {
    emptyFirst_ = true;
    Ask(L"x&y");
    const std::vector<RecordedRequest> seen = server_.Requests();
    ASSERT_EQ(seen.size(), 2u);
    // The repeat drops both ds and hl, yet the & in the word is still sent as %26 and cannot begin
    // a new argument.
    EXPECT_EQ(seen[1].Query(), "json&client=firefox&q=x%26y");
    EXPECT_EQ(seen[1].Header("Accept-Language"), "en;q=0.8,en-US;q=0.6,en;q=0.4");
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"x%26y1", L"x%26y2"}));
    ShowWindow(list_.Handle(), SW_HIDE);
}

TEST_F(SuggestionsTest, CacheAnswersRepeatsAndStartsOverAfterTwentyOneWords) {
    for (int i = 1; i <= 21; ++i) {
        Ask(L"w" + std::to_wstring(i));
    }
    // The request count shows where an answer came from: it grows by one for a lookup and stays
    // the same for a cached word. Over this test it reads 21, 21, 22, 22, 23.
    EXPECT_EQ(server_.Requests().size(), 21u);
    Ask(L"w1"); // 21 words cached: still there
    Ask(L"w21");
    EXPECT_EQ(server_.Requests().size(), 21u);
    Ask(L"w22"); // empties the cache, then holds w22 alone
    EXPECT_EQ(server_.Requests().size(), 22u);
    Ask(L"w22");
    EXPECT_EQ(server_.Requests().size(), 22u);
    // w1 was cached before w22 emptied the cache, so it has to be fetched again.
    Ask(L"w1");
    EXPECT_EQ(server_.Requests().size(), 23u);
    ShowWindow(list_.Handle(), SW_HIDE);
}

TEST_F(SuggestionsTest, FailuresAndHiddenRequestsShowNothing) {
    server_.SetHandler([](const RecordedRequest&) {
        FakeReply reply;
        reply.status = 500;
        return reply;
    });
    Ask(L"fail");
    EXPECT_EQ(server_.Requests().size(), 1u); // a failed first request is not repeated
    // The popup window exists after a failed lookup but stays hidden, so a valid handle does not
    // mean that something is shown.
    ASSERT_NE(list_.Handle(), nullptr);
    EXPECT_FALSE(IsWindowVisible(list_.Handle()));
    EXPECT_EQ(SendMessageW(list_.ListHandle(), LB_GETCOUNT, 0, 0), 0);
}

TEST_F(SuggestionsTest, AControlThatGoesWhileItsLookupWaitsIsNotHeldUpAndTheLookupEndsAlone) {
    server_.SetHandler([](const RecordedRequest&) {
        FakeReply reply;
        reply.delayMs = 1500;
        reply.body = R"(["s",["slow"]])";
        return reply;
    });
    const ULONGLONG before = GetTickCount64();
    {
        controls::SuggestionsListCtrl doomed(owner_.Get());
        doomed.ShowSuggestions(POINT{200, 200}, L"s");
        ASSERT_TRUE(server_.WaitForRequests(1, 5000));
    }
    EXPECT_LT(GetTickCount64() - before, 1400u);
    // The lookup gets its answer after its control is gone and touches nothing of it (a heap-checking run
    // would see it); whatever it posted was freed with the popup.
    Sleep(2000);
    testing_support::PumpMessages();
    EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(SuggestionsTest, WhileALookupRunsAsksAreDroppedAndAHideWins) {
    server_.SetHandler([](const RecordedRequest& request) {
        FakeReply reply;
        reply.delayMs = 500;
        reply.body = R"(["s",["slow"]])";
        return reply;
    });
    list_.ShowSuggestions(POINT{200, 200}, L"s");
    // Waits until the request has reached the server. The delayed answer then leaves time for the
    // next two calls to land while the lookup is running.
    ASSERT_TRUE(server_.WaitForRequests(1, 5000));
    list_.ShowSuggestions(POINT{200, 200}, L"other"); // dropped
    list_.SetRequested(false);                        // the field hid the popup
    // Serves here to wait for the running lookup to end. The empty word adds no request and does
    // not bring the popup back, as the checks below show.
    Ask(L"");
    EXPECT_EQ(server_.Requests().size(), 1u);
    EXPECT_FALSE(IsWindowVisible(list_.Handle()));
    EXPECT_EQ(SendMessageW(list_.ListHandle(), LB_GETCOUNT, 0, 0), 0);
}

// Records what the owner is sent.
std::wstring g_chosen;
int g_chosenCount = 0;
const controls::SuggestionsListCtrl* g_list = nullptr;
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == controls::UWM_SUGGESTION_CHOSEN) {
        // The message carries nothing: the owner reads the text from its list.
        g_chosen = g_list->ChosenText();
        ++g_chosenCount;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(SuggestionsTest, CommitSendsTheSelectedTextToTheOwner) {
    const LONG_PTR old = SetWindowLongPtrW(owner_.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnerProc));
    g_chosenCount = 0;
    g_list = &list_;
    list_.CommitSuggestion(); // no popup yet
    EXPECT_EQ(g_chosenCount, 0);
    Ask(L"go");
    SendMessageW(list_.ListHandle(), LB_SETCURSEL, 1, 0);
    list_.CommitSuggestion();
    EXPECT_EQ(g_chosenCount, 1);
    EXPECT_EQ(g_chosen, L"go2");
    // Enter in the list commits through the popup; Escape hides it.
    SendMessageW(list_.ListHandle(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(g_chosenCount, 2);
    // A double click commits the entry under the pointer.
    RECT item{};
    SendMessageW(list_.ListHandle(), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM(item.left + 2, item.top + 2);
    SendMessageW(list_.ListHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list_.ListHandle(), WM_LBUTTONUP, 0, at);
    SendMessageW(list_.ListHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(list_.ListHandle(), WM_LBUTTONUP, 0, at);
    testing_support::PumpMessages();
    EXPECT_EQ(g_chosenCount, 3);
    EXPECT_EQ(g_chosen, L"go1");
    SendMessageW(list_.ListHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(IsWindowVisible(list_.Handle()));
    list_.CommitSuggestion(); // hidden: nothing
    EXPECT_EQ(g_chosenCount, 3);
    SetWindowLongPtrW(owner_.Get(), GWLP_WNDPROC, old);
}

} // namespace
