#include "settings/Settings.h"
#include "spelling/GoogleSpellThread.h"
#include "support/FakeHttpServer.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using spelling::GoogleSpellThread;
using spelling::SpellResult;
using testing_support::FakeHttpServer;
using testing_support::FakeReply;

namespace {

// The first finding covers 0 to 0+4 and carries two suggestions split by a tab. The second covers
// 11 to 11+5=16 and carries none.
const std::string kReply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<spellresult error=\"0\" clipped=\"0\" charschecked=\"20\">"
                           "<c o=\"0\" l=\"4\" s=\"1\">this\tthus</c>"
                           "<c o=\"11\" l=\"5\" s=\"0\"></c>"
                           "</spellresult>";

// A message-only window that counts UWM_SPELL_RESULTS.
class FieldWindow {
public:
    FieldWindow() {
        // Each test builds its own fixture, so this registration is repeated within one process.
        // Later calls fail because the class already exists, and window creation then uses the
        // first registration, which has the same procedure.
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &FieldWindow::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"SpellCheckTestField";
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
        // Messages sent during creation arrive before this pointer is stored, which is why
        // Procedure checks it for null.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~FieldWindow() { DestroyWindow(window_); }
    // The window keeps this object's address, and the destructor destroys the window, so a copy
    // would count nothing and destroy the same window twice.
    FieldWindow(const FieldWindow&) = delete;
    FieldWindow& operator=(const FieldWindow&) = delete;

    HWND Get() const { return window_; }
    // Changed by Procedure, which runs on the thread that created the window, so the test thread
    // reads it without a lock. Set it back to 0 before waiting for another check.
    int notices = 0;

    // Pumps messages until a notice arrives or `milliseconds` pass.
    bool WaitForNotice(DWORD milliseconds) {
        const ULONGLONG deadline = GetTickCount64() + milliseconds;
        while (notices == 0 && GetTickCount64() < deadline) {
            MSG message;
            // Drains the whole queue on each turn. The notice is counted inside this loop, so
            // without it the wait would run to its deadline.
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
            // Sleeps until something enters the queue, but at most 20 ms, so the deadline is still
            // tested when no message comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return notices != 0;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == spelling::UWM_SPELL_RESULTS) {
            if (auto* self = reinterpret_cast<FieldWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
                ++self->notices;
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

class SpellCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no check runs against a server that did
        // not start.
        ASSERT_TRUE(server_.Start());
        net::ConnectionSettings connection;
        connection.proxyType = net::ProxyType::Direct;
        connection.timeout = 3000;
        testing_support::SetServiceConnection(connection);
        settings::GetSettings().spellHost = server_.Host();
    }
    void TearDown() override { settings::GetSettings().spellHost.clear(); }

    testing_support::SettingsCopyGuard guard_;
    FakeHttpServer server_;
    FieldWindow field_;
};

// The delay holds the answer back, which gives a test time to look at a check that is still
// running.
FakeReply XmlReply(const std::string& body, DWORD delayMs = 0) {
    FakeReply reply;
    reply.headers = {{"Content-Type", "text/xml; charset=UTF-8"}};
    reply.body = body;
    reply.delayMs = delayMs;
    return reply;
}

TEST(SpellRequestTest, PathAndBodyAreTheXmlRequestWithTheCodeEncoded) {
    struct Case {
        std::wstring text;
        std::wstring code;
        std::wstring path;
        std::string textInBody;
    };
    const Case cases[] = {
        {L"a & b <c> \"d\" 'e'", L"en", L"/tbproxy/spell?lang=en", "a &amp; b &lt;c&gt; \"d\" 'e'"},
        {L"caf\u00e9\rdos", L"pt-BR", L"/tbproxy/spell?lang=pt-BR", "caf\xC3\xA9\rdos"},
        // A code cannot add query arguments or reach another path.
        {L"x", L"en&q=1 /../#", L"/tbproxy/spell?lang=en%26q%3D1%20%2F..%2F%23", "x"},
        {L"x", L"zh-Hant\u00e9", L"/tbproxy/spell?lang=zh-Hant%C3%A9", "x"},
    };
    for (const Case& c : cases) {
        std::wstring path;
        std::string body;
        GoogleSpellThread::BuildSpellRequest(c.text, c.code, path, body);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(body, "<?xml version=\"1.0\" encoding=\"utf-8\" ?><spellrequest textalreadyclipped=\"0\" "
                        "ignoredups=\"0\" ignoredigits=\"1\" ignoreallcaps=\"0\"><text>" +
                            c.textInBody + "</text></spellrequest>");
    }
}

TEST(SpellReplyTest, FindingsAreParsedIntoRangesAndSuggestions) {
    // Six elements go in and three come out: those lacking a start or a length, or having a
    // negative length, are dropped. The end is start plus length, so 3 and 7 give 10. Suggestions
    // are split at tabs, with empty pieces left out and entities decoded.
    const std::vector<SpellResult> results = GoogleSpellThread::ParseSpellReply(
        L"<?xml version=\"1.0\"?><spellresult error=\"0\">\n"
        L"<c o=\"3\" l=\"7\" s=\"1\">R&amp;D\t&lt;tag&gt;\t\tcaf\u00e9\t</c>\n"
        L"<!-- a comment --><c o=\"12\" l=\"2\" s=\"0\"></c>"
        L"<c l=\"2\">no start</c><c o=\"1\">no length</c><c o=\"5\" l=\"-3\">backwards</c>"
        L"<other o=\"20\" l=\"1\">x</other></spellresult>");
    // Fatal, because the lines below index into the vector.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].start, 3);
    EXPECT_EQ(results[0].end, 10);
    EXPECT_EQ(results[0].confidence, 1);
    EXPECT_EQ(results[0].suggestions, (std::vector<std::wstring>{L"R&D", L"<tag>", L"caf\u00e9"}));
    EXPECT_EQ(results[1].start, 12);
    EXPECT_EQ(results[1].end, 14);
    EXPECT_EQ(results[1].confidence, 0);
    EXPECT_TRUE(results[1].suggestions.empty());
    // Element names are not checked.
    EXPECT_EQ(results[2].start, 20);
    EXPECT_EQ(results[2].end, 21);
    EXPECT_EQ(results[2].suggestions, (std::vector<std::wstring>{L"x"}));
}

TEST(SpellReplyTest, MalformedRepliesGiveNoResults) {
    // The second reply holds a complete finding inside broken markup. It still yields nothing, so
    // a reply that is not well formed is refused as a whole.
    for (const wchar_t* reply :
         {L"", L"<spellresult><c o=\"1\" l=\"2\">x</spellresult>", L"not xml at all", L"{\"json\": true}"}) {
        EXPECT_TRUE(GoogleSpellThread::ParseSpellReply(reply).empty()) << reply;
    }
}

TEST_F(SpellCheckTest, CheckPostsTheRequestAndDeliversTheFindings) {
    // The 300 ms delay keeps the first check running while IsBusy and the second CheckText are
    // tried.
    server_.SetReply("/tbproxy/spell", XmlReply(kReply, 300));
    GoogleSpellThread checker;
    checker.CheckText(field_.Get(), L"thsi is a wrnog <word> & more");
    EXPECT_TRUE(checker.IsBusy());
    // A check asked for while one runs is dropped.
    checker.CheckText(field_.Get(), L"other");
    ASSERT_TRUE(field_.WaitForNotice(10000));
    // The checker must already count as idle when its notice is handled, so that a receiver can
    // start the next check at once.
    EXPECT_FALSE(checker.IsBusy());

    const auto requests = server_.Requests();
    // One request shows that the second text was neither sent nor queued for later.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // No service is loaded here, so nothing detects the language: English.
    EXPECT_EQ(requests[0].target, "/tbproxy/spell?lang=en");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].Header("Accept-Charset"), "utf-8");
    EXPECT_EQ(requests[0].body, "<?xml version=\"1.0\" encoding=\"utf-8\" ?><spellrequest textalreadyclipped=\"0\" "
                                "ignoredups=\"0\" ignoredigits=\"1\" ignoreallcaps=\"0\"><text>thsi is a wrnog "
                                "&lt;word&gt; &amp; more</text></spellrequest>");

    const std::vector<SpellResult> results = checker.Results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].start, 0);
    EXPECT_EQ(results[0].end, 4);
    EXPECT_EQ(results[0].suggestions, (std::vector<std::wstring>{L"this", L"thus"}));
    EXPECT_EQ(results[1].start, 11);
    EXPECT_EQ(results[1].end, 16);
    EXPECT_TRUE(results[1].suggestions.empty());

    // The next check starts empty and runs again once the first has ended.
    server_.SetReply("/tbproxy/spell", XmlReply("<spellresult/>"));
    // Left at 1, the count would make the next WaitForNotice return at once, before the second
    // check had ended.
    field_.notices = 0;
    checker.CheckText(field_.Get(), L"fine");
    // Read before the new reply is waited for: the two earlier findings must be gone as soon as a
    // check starts.
    EXPECT_TRUE(checker.Results().empty());
    ASSERT_TRUE(field_.WaitForNotice(10000));
    EXPECT_EQ(server_.Requests().size(), 2u);
    EXPECT_TRUE(checker.Results().empty());
}

TEST_F(SpellCheckTest, FailuresEndWithNoResultsAndTheNotice) {
    FakeReply error = XmlReply(kReply);
    // The body is the valid reply with two findings, so an empty result here can only come from
    // the status.
    error.status = 500;
    for (const FakeReply& reply : {error, XmlReply("<spellresult><c o=\"0\" l=\"4\">")}) {
        server_.SetReply("/tbproxy/spell", reply);
        // A new checker for each reply, so nothing carries over from the previous turn.
        GoogleSpellThread checker;
        field_.notices = 0;
        checker.CheckText(field_.Get(), L"thsi");
        ASSERT_TRUE(field_.WaitForNotice(10000));
        EXPECT_TRUE(checker.Results().empty());
        EXPECT_FALSE(checker.IsBusy());
    }
    EXPECT_EQ(server_.Requests().size(), 2u);
}

TEST_F(SpellCheckTest, ACheckerThatGoesWhileItsCheckWaitsLetsTheCheckEndOnItsOwn) {
    FakeReply slow = XmlReply(kReply, 300);
    slow.delayMs = 1500;
    server_.SetReply("/tbproxy/spell", slow);
    field_.notices = 0;
    const ULONGLONG before = GetTickCount64();
    {
        auto checker = std::make_unique<GoogleSpellThread>();
        checker->CheckText(field_.Get(), L"thsi");
        ASSERT_TRUE(server_.WaitForRequests(1, 5000));
    }
    // The field's closing is not held up by the server.
    EXPECT_LT(GetTickCount64() - before, 1400u);
    // The check still ends as it would have, with what it holds, and tells the field.
    ASSERT_TRUE(field_.WaitForNotice(10000));
}

TEST_F(SpellCheckTest, NoHostAsksNobody) {
    settings::GetSettings().spellHost.clear();
    // A good reply is prepared so that a request sent by mistake would show up as findings as well
    // as in the server's record.
    server_.SetReply("/tbproxy/spell", XmlReply(kReply));
    GoogleSpellThread checker;
    checker.CheckText(field_.Get(), L"thsi");
    // The notice comes even when nothing is sent, so a window waiting for the end of a check is
    // not left waiting.
    ASSERT_TRUE(field_.WaitForNotice(10000));
    EXPECT_TRUE(checker.Results().empty());
    EXPECT_TRUE(server_.Requests().empty());
}

} // namespace
