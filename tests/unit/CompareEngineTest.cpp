#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "languages/Languages.h"
#include "services/CompareEngine.h"
#include "services/NetworkProbe.h"
#include "services/ServicesFactory.h"
#include "utils/PostedObject.h"
#include "utils/SrwLock.h"
#include "utils/UniqueHandle.h"
#include "support/FakeHttpServer.h"
#include "support/ServiceFixtures.h"
#include "support/TempFolder.h"

using services::CompareEngine;
using services::CompareRequest;
using services::CompareRow;
using services::CompareService;
using services::ResultCode;
using testing_support::FakeReply;
using testing_support::RecordedRequest;

namespace {

constexpr DWORD kWaitMs = 20000;

// How one fake service answers: its reply after `delayMs`, or after the gate opens.
struct FakeAnswer {
    int id;
    std::wstring name;
    DWORD delayMs = 0;
    int status = 200;
    // The translation, or the body of a failure.
    std::string body;
    bool gated = false;
    bool silent = false;
};

// Fake services in a temporary Services folder, all answering through one fake
// server on a path of their own ("/s<id>"). The server logs each request as it
// comes and each reply as it leaves, and how many were open at once.
class CompareEngineTest : public testing::Test {
protected:
    void SetUp() override {
        services::SetNetworkProbe([] { return true; });
        net::ConnectionSettings connection;
        connection.timeout = 5000;
        connection.proxyType = net::ProxyType::Direct;
        testing_support::SetServiceConnection(connection);
        ASSERT_TRUE(server_.Start());
        server_.SetHandler([this](const RecordedRequest& request) { return Answer(request); });
    }

    void TearDown() override {
        SetEvent(gate_.Get());
        server_.Stop();
        services::SetNetworkProbe(nullptr);
    }

    FakeReply Answer(const RecordedRequest& request) {
        const int id = std::stoi(request.Path().substr(2));
        const auto answer =
            std::find_if(answers_.begin(), answers_.end(), [id](const FakeAnswer& a) { return a.id == id; });
        {
            utils::ExclusiveLock lock(lock_);
            events_.push_back("request " + std::to_string(id));
            maxOpen_ = std::max(maxOpen_, ++open_);
        }
        FakeReply reply;
        if (answer == answers_.end()) {
            reply.status = 404;
        } else if (answer->silent) {
            reply.behaviour = FakeReply::Behaviour::NeverAnswer;
        } else {
            if (answer->gated) {
                WaitForSingleObject(gate_.Get(), kWaitMs);
            }
            Sleep(answer->delayMs);
            reply.status = answer->status;
            reply.body =
                R"({"translation":")" + answer->body + R"(","sourceLang":17,"translationLang":46,"romanization":""})";
        }
        utils::ExclusiveLock lock(lock_);
        events_.push_back("reply " + std::to_string(id));
        --open_;
        return reply;
    }

    // Writes the services in `answers` order (their folders load in that order).
    void WriteServices(std::vector<FakeAnswer> answers) {
        answers_ = std::move(answers);
        ASSERT_TRUE(testing_support::WriteUtf8File(folder_.File(L"Core.js"), testing_support::TestCoreScript()));
        int index = 10;
        for (const FakeAnswer& answer : answers_) {
            testing_support::ServiceScriptOptions options;
            options.id = answer.id;
            options.name = answer.name;
            options.host = server_.Host();
            options.extra = L"function Service_TranslateSendRequest_BuildRequest(text, from, to) { return '/s" +
                            std::to_wstring(answer.id) + L"?q=' + encodeURIComponent(text); }\n";
            ASSERT_TRUE(testing_support::WriteUtf8File(folder_.File(std::to_wstring(index++) + L"\\Service.js"),
                                                       testing_support::TestServiceScript(options)));
        }
    }

    CompareRequest Request(std::vector<CompareService> services) const {
        CompareRequest request;
        request.servicesFolder = folder_.Path();
        request.services = std::move(services);
        request.record.text = L"one";
        request.record.sourceLang = languages::kLanguageEnglish;
        request.record.translationLang = languages::kLanguageRussian;
        return request;
    }

    // Every service written, in the order written.
    std::vector<CompareService> AllServices() const {
        std::vector<CompareService> all;
        for (const FakeAnswer& answer : answers_) {
            all.push_back({answer.id, answer.name});
        }
        return all;
    }

    // A run whose rows are kept, in the order they came.
    uint64_t StartCollecting(CompareEngine& engine, CompareRequest request) {
        return engine.Start(std::move(request), [this](const CompareRow& row) {
            utils::ExclusiveLock lock(lock_);
            rows_.push_back(row);
            events_.push_back("row " + std::to_string(row.service.id));
        });
    }

    std::vector<CompareRow> Rows() {
        utils::ExclusiveLock lock(lock_);
        return rows_;
    }

    std::vector<std::string> Events(const std::string& prefix) {
        utils::ExclusiveLock lock(lock_);
        std::vector<std::string> kept;
        for (const std::string& event : events_) {
            if (event.rfind(prefix, 0) == 0) {
                kept.push_back(event.substr(prefix.size()));
            }
        }
        return kept;
    }

    // The server records a request once it has its reply: the handler's own log counts those still held.
    static bool WaitFor(const std::function<bool()>& condition) {
        const ULONGLONG deadline = GetTickCount64() + kWaitMs;
        while (!condition()) {
            if (GetTickCount64() > deadline) {
                return false;
            }
            Sleep(5);
        }
        return true;
    }

    // Eight services that all wait for the gate.
    void WriteGatedServices(int count) {
        std::vector<FakeAnswer> answers;
        for (int id = 1; id <= count; ++id) {
            answers.push_back({id, L"Gated " + std::to_wstring(id), 0, 200, "t" + std::to_string(id), true});
        }
        WriteServices(answers);
    }

    testing_support::TempFolder folder_;
    testing_support::FakeHttpServer server_;
    std::vector<FakeAnswer> answers_;
    utils::UniqueHandle<HANDLE, &CloseHandle> gate_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<std::string> events_;
    std::vector<CompareRow> rows_;
    int open_ = 0;
    int maxOpen_ = 0;
};

// Fast, slow and failing services: each row comes as its reply arrives, the
// slow one never holds back the others, and each keeps its place and its own time.
TEST_F(CompareEngineTest, RowsComeAsTheirRepliesArrive) {
    WriteServices(
        {{7, L"Slow", 600, 200, "slow one"}, {3, L"Failing", 150, 500, "broken"}, {5, L"Fast", 0, 200, "fast one"}});
    CompareEngine engine;
    const uint64_t run = StartCollecting(engine, Request(AllServices()));
    ASSERT_NE(run, 0u);
    ASSERT_TRUE(engine.Wait(run, kWaitMs));

    const std::vector<CompareRow> rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::string> delivered;
    for (const CompareRow& row : rows) {
        delivered.push_back(std::to_string(row.service.id));
    }
    EXPECT_EQ(delivered, Events("reply "));
    EXPECT_EQ(delivered, (std::vector<std::string>{"5", "3", "7"}));

    for (const CompareRow& row : rows) {
        EXPECT_EQ(row.run, run);
        const size_t place = row.service.id == 7 ? 0 : row.service.id == 3 ? 1 : 2;
        EXPECT_EQ(row.index, place) << row.service.id;
        EXPECT_EQ(row.record.serviceId, row.service.id);
        EXPECT_EQ(row.record.text, L"one");
    }
    const CompareRow& fast = rows[0];
    const CompareRow& failing = rows[1];
    const CompareRow& slow = rows[2];
    EXPECT_EQ(fast.code, ResultCode::Success);
    EXPECT_EQ(fast.record.translation, L"fast one");
    EXPECT_TRUE(fast.message.empty());
    EXPECT_EQ(slow.code, ResultCode::Success);
    EXPECT_EQ(slow.record.translation, L"slow one");
    EXPECT_GE(slow.elapsedMs, 600u);
    EXPECT_LT(fast.elapsedMs, slow.elapsedMs);
    EXPECT_EQ(failing.code, ResultCode::HttpError);
    EXPECT_NE(failing.message.find(L"500"), std::wstring::npos) << failing.message;
    // A row gives its place up once its temporary service is gone, just after its result.
    EXPECT_TRUE(WaitFor([&] { return engine.Running() == 0; }));
}

// A service that says nothing ends with the Timeout setting, and its row says so.
TEST_F(CompareEngineTest, SilentServiceEndsWithTheTimeout) {
    testing_support::SettingsCopyGuard restore;
    net::ConnectionSettings connection;
    connection.timeout = 700;
    connection.proxyType = net::ProxyType::Direct;
    testing_support::SetServiceConnection(connection);
    FakeAnswer silent{2, L"Silent"};
    silent.silent = true;
    WriteServices({silent, {4, L"Fast", 0, 200, "fast one"}});
    CompareEngine engine;
    const uint64_t run = StartCollecting(engine, Request(AllServices()));
    ASSERT_TRUE(engine.Wait(run, kWaitMs));
    const std::vector<CompareRow> rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].service.id, 4);
    EXPECT_EQ(rows[1].service.id, 2);
    EXPECT_EQ(rows[1].code, ResultCode::NoReply);
    EXPECT_FALSE(rows[1].message.empty());
    EXPECT_GE(rows[1].elapsedMs, 700u);
}

// With eight services that hold their replies, six are asked at once and two
// wait; when the six answer, the other two are asked, never more than six open.
TEST_F(CompareEngineTest, AtMostSixRowsRunAtOnce) {
    WriteGatedServices(8);
    CompareEngine engine;
    const uint64_t run = StartCollecting(engine, Request(AllServices()));
    ASSERT_TRUE(WaitFor([this] { return Events("request ").size() >= 6; }));
    Sleep(500);
    EXPECT_EQ(Events("request ").size(), 6u);
    EXPECT_EQ(engine.Running(), CompareEngine::kMaxRunning);
    SetEvent(gate_.Get());
    ASSERT_TRUE(engine.Wait(run, kWaitMs));
    EXPECT_EQ(Rows().size(), 8u);
    EXPECT_EQ(maxOpen_, 6);
    // The two that waited are the last two of the settings' order. They start one after the other, but
    // both at once when the six end, so which of their requests reaches the server first is open.
    const std::vector<std::string> requests = Events("request ");
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(std::set<std::string>({requests[6], requests[7]}), (std::set<std::string>{"7", "8"}));
}

// A cancelled run drops its waiting rows and discards its running ones'
// results; the abandoned rows keep their places until they end, so a new run
// waits behind them.
TEST_F(CompareEngineTest, CancelDropsWaitingRowsAndDiscardsRunningOnes) {
    WriteGatedServices(8);
    CompareEngine engine;
    const uint64_t first = StartCollecting(engine, Request(AllServices()));
    ASSERT_TRUE(WaitFor([this] { return Events("request ").size() >= 6; }));
    engine.Cancel(first);
    EXPECT_TRUE(engine.Wait(first, 0));

    const uint64_t second = StartCollecting(engine, Request({{8, L"Gated 8"}}));
    EXPECT_NE(second, first);
    Sleep(500);
    EXPECT_EQ(Events("request ").size(), 6u);
    EXPECT_EQ(engine.Running(), CompareEngine::kMaxRunning);

    SetEvent(gate_.Get());
    ASSERT_TRUE(engine.Wait(second, kWaitMs));
    ASSERT_TRUE(WaitFor([&] { return engine.Running() == 0; }));
    const std::vector<CompareRow> rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].run, second);
    EXPECT_EQ(rows[0].record.translation, L"t8");
    // Services 7 and 8 of the first run were never asked.
    EXPECT_EQ(Events("request ").size(), 7u);
}

// A window gets each row as a posted object that carries its run.
TEST_F(CompareEngineTest, RowsArePostedToTheWindow) {
    WriteServices({{6, L"Fast", 0, 200, "posted"}});
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    CompareEngine engine;
    const uint64_t run = engine.Start(Request(AllServices()), window);
    std::unique_ptr<CompareRow> row;
    ASSERT_TRUE(WaitFor([&] {
        MSG message;
        while (PeekMessageW(&message, window, 0, 0, PM_REMOVE)) {
            if (message.message == services::UWM_COMPARE_ROW) {
                row = utils::TakePosted<CompareRow>(window, message.wParam);
            }
        }
        return row != nullptr;
    }));
    EXPECT_EQ(row->run, run);
    EXPECT_EQ(row->service.id, 6);
    EXPECT_EQ(row->record.translation, L"posted");
    DestroyWindow(window);
    utils::DiscardPostedTo(window);
}

// The services compared: those that can take the pair, in the list's order, the disabled and invisible left out.
TEST_F(CompareEngineTest, ServicesForFollowsTheListOrder) {
    ASSERT_TRUE(testing_support::WriteUtf8File(folder_.File(L"Core.js"), testing_support::TestCoreScript()));
    const struct {
        int id;
        std::wstring name;
        std::wstring visible;
        std::wstring extra;
    } services[] = {
        {1, L"One", L"true", L""},
        {2, L"No Russian", L"true",
         // Only a service that detects has a language table.
         L"function Service_GetCapabiltyDetectLanguage() { return 0; }\n"
         L"function Service_IsLanguageSupported(l) { return l != " +
             std::to_wstring(languages::kLanguageRussian) + L"; }\n"},
        {3, L"Hidden", L"false", L""},
        {4, L"Disabled", L"true", L""},
        {5, L"Five", L"true", L""},
    };
    for (const auto& service : services) {
        testing_support::ServiceScriptOptions options;
        options.id = service.id;
        options.name = service.name;
        options.visible = service.visible;
        options.extra = service.extra;
        ASSERT_TRUE(testing_support::WriteUtf8File(folder_.File(std::to_wstring(10 + service.id) + L"\\Service.js"),
                                                   testing_support::TestServiceScript(options)));
    }
    services::ServicesFactory factory;
    factory.SetServicesFolder(folder_.Path());
    ASSERT_TRUE(factory.StartServices());
    factory.ApplyServicesOrder({5, 2});
    const std::vector<CompareService> chosen =
        CompareEngine::ServicesFor(factory, {4}, languages::kLanguageEnglish, languages::kLanguageRussian);
    std::vector<std::wstring> names;
    for (const CompareService& service : chosen) {
        names.push_back(service.name);
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Five", L"One"}));
    // An automatic target leaves the language to the service.
    EXPECT_EQ(CompareEngine::ServicesFor(factory, {4}, languages::kLanguageAuto, languages::kLanguageAuto).size(), 3u);
    factory.DestroyServices();
}

} // namespace
