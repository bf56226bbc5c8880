/*
 * Checks the worker thread and the translation tasks it runs. The first part gives a real worker
 * probe tasks that only record what happens to them; the worker's statuses arrive as messages, so
 * a test sees them only while PumpUntil dispatches. The second part calls real tasks on the test's
 * own thread, with service scripts that point at fake HTTP servers, and reads the reply each task
 * posts to a window. Both parts use the one shared services factory, so each teardown destroys its
 * services and clears its folder for the next test.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/PictureBounds.h"
#include "capture/SetClipboardText.h"
#include "services/NetworkProbe.h"
#include "services/ServicesFactory.h"
#include "services/SettingsCopy.h"
#include "support/FakeHttpServer.h"
#include "support/ServiceFixtures.h"
#include "support/TempFolder.h"
#include "support/TestWindows.h"
#include "utils/PostedObject.h"
#include "utils/UniqueHandle.h"
#include "worker/WorkerStatus.h"
#include "worker/WorkerThread.h"
#include "worker/tasks/Task.h"
#include "worker/tasks/TaskCopyTranslation.h"
#include "worker/tasks/TaskRecognizeText.h"
#include "worker/tasks/TaskReplaceSelection.h"
#include "worker/tasks/TaskTranslateInMainWindow.h"

using testing_support::TestCoreScript;
using testing_support::TestServiceScript;
using testing_support::WriteUtf8File;
using worker::WorkerThread;

namespace {

using Event = utils::UniqueHandle<HANDLE, &CloseHandle>;

// A manual-reset event that starts unset. Once set it stays set, so a test can poll it again and
// again with a zero wait without using the signal up.
Event NewEvent() {
    return Event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

// The statuses a worker reports, as the application window hears them.
struct StatusLog {
    // Each report is kept as its status code and that status's value, in the order of arrival, so
    // a test can compare the whole sequence.
    std::vector<std::pair<WPARAM, LPARAM>> reports;
};

// Runs on the test's thread while it dispatches messages, since that thread created the window.
// The log therefore needs no lock, although the reports come from the worker.
LRESULT CALLBACK StatusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == worker::UWM_WORKER_STATUS) {
        auto* log = reinterpret_cast<StatusLog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        log->reports.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window of its own class whose procedure finds `data` in its user data.
HWND CreateMessageWindow(const wchar_t* className, WNDPROC procedure, void* data) {
    // The window gets its data only after it has been created, so the procedure must not use it
    // for the messages sent during creation. Both procedures here read it only for the worker's
    // own messages. The window borrows the data, which has to outlive it.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    // Registered by the first window of the class; later ones find it there.
    static_cast<void>(RegisterClassW(&windowClass));
    // A message-only window is never shown and takes no broadcasts, but it receives what is posted
    // to it, which is all these tests need.
    HWND window =
        CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
    return window;
}

HWND CreateStatusWindow(StatusLog& log) {
    return CreateMessageWindow(L"WorkerTestStatus", StatusWindowProc, &log);
}

// Handles messages (the worker's reports among them) until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 10000) {
    // The condition is tested before the deadline, so one that already holds succeeds whatever the
    // time limit. The callers also use a condition that is always false to keep dispatching for a
    // fixed time.
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!done()) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
        // Wakes for a message or after 10 milliseconds at the latest. Many conditions here depend
        // on flags or events set by the worker without any message, and those are noticed only by
        // looking again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    return true;
}

// What happened to one task, shared with the test after the worker destroyed it.
struct TaskTrace {
    // The worker's thread writes these flags while the test reads them, hence the atomics. A trace
    // has to live longer than the task that refers to it.
    std::atomic<bool> prepared{false};
    std::atomic<bool> executed{false};
    std::atomic<bool> destroyed{false};
    // Set when the task was destroyed while its Execute still ran.
    std::atomic<bool> destroyedWhileRunning{false};
    // Set by the test to let a blocking task finish.
    Event release = NewEvent();
    // Set in Prepare, so it tells that the worker has taken the task up, not that Execute has
    // already begun.
    Event started = NewEvent();
};

// A task with no work of its own that records its life in a TaskTrace. A blocking one stays in
// Execute until the test sets the release event, which keeps a worker busy for as long as the test
// likes.
class ProbeTask final : public windows::tasks::Task {
public:
    ProbeTask(TaskTrace& trace, bool blocks) : Task(worker::Request{}, nullptr), trace_(trace), blocks_(blocks) {}
    ~ProbeTask() override {
        // The flag is looked at first and `destroyed` is set last. A test that sees `destroyed`
        // can then rely on the rest of the record being complete.
        if (running_.load()) {
            trace_.destroyedWhileRunning.store(true);
        }
        canary_ = kDead;
        trace_.destroyed.store(true);
    }

    void Prepare() override {
        trace_.prepared.store(true);
        SetEvent(trace_.started.Get());
    }
    void Execute() override {
        running_.store(true);
        if (blocks_) {
            // There is no time limit, so a test that starts a blocking task has to set the release
            // event, or the thread running it never ends.
            WaitForSingleObject(trace_.release.Get(), INFINITE);
        }
        // Freed memory under a running task would show here, as would a second destruction.
        if (canary_ != kAlive) {
            trace_.destroyedWhileRunning.store(true);
        }
        // No longer running before it counts as executed, so the destruction that follows a
        // finished Execute is not taken for one in the middle of it.
        running_.store(false);
        trace_.executed.store(true);
    }

private:
    static constexpr unsigned kAlive = 0xC0FFEEu;
    static constexpr unsigned kDead = 0xDEADu;
    TaskTrace& trace_;
    bool blocks_;
    // Atomic because the destructor might be called from another thread while Execute runs, which
    // is the very case it is there to detect.
    std::atomic<bool> running_{false};
    // Changed by the destructor and compared at the end of Execute, so a task destroyed while it
    // was blocked finds the wrong mark when it wakes.
    unsigned canary_ = kAlive;
};

// Gives each test a services folder of its own and a window that logs the worker's reports. The
// folder starts without scripts: a test that wants the services to load calls WriteServices first.
class WorkerTest : public testing::Test {
protected:
    void SetUp() override {
        factory_.SetServicesFolder(root_.File(L"Services"));
        window_ = CreateStatusWindow(log_);
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override {
        // The window goes first, while the log its procedure writes to still exists. Only then are
        // the factory's services destroyed and its folder cleared.
        DestroyWindow(window_);
        factory_.DestroyServices();
        factory_.SetServicesFolder(L"");
    }

    // The core script and one service are enough for the worker to start. The core script alone is
    // not, which the failure test makes use of.
    void WriteServices() {
        ASSERT_TRUE(WriteUtf8File(root_.File(L"Services\\Core.js"), TestCoreScript()));
        ASSERT_TRUE(WriteUtf8File(root_.File(L"Services\\One\\Service.js"), TestServiceScript({})));
    }

    // Waits until the worker's thread has ended, through a handle of our own.
    static bool WaitForThread(HANDLE thread, DWORD milliseconds) {
        // With a wait of 0 this only asks whether the thread has ended, so it can serve as a
        // condition for PumpUntil.
        return WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
    }

    // Stopping the worker may give up its own handle, so a test that wants to know what became of
    // the thread takes this copy beforehand. SYNCHRONIZE is the only right needed for waiting on
    // it.
    Event DuplicateThread(const WorkerThread& worker) {
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), worker.Handle(), GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0);
        return Event(copy);
    }

    testing_support::TempFolder root_;
    services::ServicesFactory& factory_ = services::GetServicesFactory();
    StatusLog log_;
    HWND window_ = nullptr;
};

TEST_F(WorkerTest, ARequestMadeWhileTheServicesLoadWaitsAndRunsAfterThem) {
    WriteServices();
    // Declared before the worker and so destroyed after it, because the queued task holds a
    // reference to the trace.
    TaskTrace trace;
    WorkerThread worker;
    worker.SetTargetWindow(window_);
    // Handed over before the thread even starts: the slot holds it.
    EXPECT_TRUE(worker.IsIdle());
    worker.QueueTask(std::make_unique<ProbeTask>(trace, false));
    ASSERT_TRUE(worker.Start());
    // The flag is set directly by the worker's thread, but the reports arrive only as messages are
    // dispatched. Waiting for both keeps the comparison below from running before the last report
    // is in.
    ASSERT_TRUE(PumpUntil([&] { return trace.destroyed.load() && log_.reports.size() >= 6; }));
    EXPECT_TRUE(trace.prepared.load());
    EXPECT_TRUE(trace.executed.load());

    // The worker reports ready and idle (1) first, although a request was already waiting. Then it
    // turns busy (0), brackets the task with the begin and end of long work, and is idle (1)
    // again.
    const std::vector<std::pair<WPARAM, LPARAM>> expected{
        {worker::kWorkerReady, 0},     {worker::kWorkerIdleChanged, 1}, {worker::kWorkerIdleChanged, 0},
        {worker::kWorkerLongBegin, 0}, {worker::kWorkerLongEnd, 0},     {worker::kWorkerIdleChanged, 1},
    };
    EXPECT_EQ(log_.reports, expected);
    EXPECT_TRUE(worker.IsIdle());

    // Taken before Stop, so that the end of the thread can be checked through a handle the worker
    // does not own.
    const Event thread = DuplicateThread(worker);
    worker.Stop(5000);
    EXPECT_TRUE(WaitForThread(thread.Get(), 5000));
    // The worker unloads the services it loaded.
    EXPECT_EQ(factory_.CurrentService(), nullptr);
}

TEST_F(WorkerTest, ARequestWhileBusyIsDroppedUnrun) {
    WriteServices();
    TaskTrace first;
    TaskTrace second;
    WorkerThread worker;
    worker.SetTargetWindow(window_);
    ASSERT_TRUE(worker.Start());
    // When the services load, the first report is that the worker is ready. Queuing only now makes
    // sure the first task meets a free worker.
    ASSERT_TRUE(PumpUntil([&] { return !log_.reports.empty(); }));
    worker.QueueTask(std::make_unique<ProbeTask>(first, true));
    // Once the task's Prepare has run, the worker is certainly occupied, and the task stays in
    // Execute until it is released. Without this wait the idle check below would race with the
    // thread.
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(first.started.Get(), 0) == WAIT_OBJECT_0; }));
    EXPECT_FALSE(worker.IsIdle());

    worker.QueueTask(std::make_unique<ProbeTask>(second, false));
    // Checked without dispatching any messages: the refused task is destroyed inside QueueTask,
    // before it returns. No queue builds up behind a running task.
    EXPECT_TRUE(second.destroyed.load()) << "the second request is destroyed at once";
    EXPECT_FALSE(second.prepared.load());

    SetEvent(first.release.Get());
    // The task can be destroyed a moment before the worker counts as idle. The third request needs
    // the free worker, so both are waited for.
    ASSERT_TRUE(PumpUntil([&] { return first.destroyed.load() && worker.IsIdle(); }));
    EXPECT_TRUE(first.executed.load());
    EXPECT_FALSE(second.executed.load());

    // Free again: the next request runs.
    TaskTrace third;
    worker.QueueTask(std::make_unique<ProbeTask>(third, false));
    ASSERT_TRUE(PumpUntil([&] { return third.destroyed.load(); }));
    EXPECT_TRUE(third.executed.load());
    worker.Stop(5000);
}

TEST_F(WorkerTest, StoppingWithATaskThatNeverEndsReturnsWithinTheWait) {
    WriteServices();
    TaskTrace stuck;
    // Held by pointer so that the test can destroy the worker in the middle, while its thread is
    // still running.
    auto worker = std::make_unique<WorkerThread>();
    worker->SetTargetWindow(window_);
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(PumpUntil([&] { return !log_.reports.empty(); }));
    worker->QueueTask(std::make_unique<ProbeTask>(stuck, true));
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(stuck.started.Get(), 0) == WAIT_OBJECT_0; }));

    const Event thread = DuplicateThread(*worker);
    const ULONGLONG before = GetTickCount64();
    // The task blocks until the event further down is set, so Stop cannot see the thread end and
    // has to give up after its 300 milliseconds.
    worker->Stop(300);
    const ULONGLONG waited = GetTickCount64() - before;
    // The lower bound sits a little under 300 because the tick count moves in coarse steps. The
    // upper one is generous, so that a slow machine does not fail the test.
    EXPECT_GE(waited, 250u);
    EXPECT_LT(waited, 2000u);
    // After giving up, the worker no longer holds the thread's handle, so its destructor has
    // nothing left to wait for.
    EXPECT_FALSE(worker->HasHandle());
    EXPECT_FALSE(WaitForThread(thread.Get(), 0)) << "the thread is let go, not killed";

    // The worker goes while its thread still runs the task: the thread keeps what it uses.
    static_cast<void>(PumpUntil([] { return false; }, 100));
    // Counted after 100 milliseconds of dispatching, so that reports already on their way are
    // included and only later ones would raise the number.
    const size_t heard = log_.reports.size();
    worker.reset();
    EXPECT_FALSE(stuck.destroyed.load()) << "the running task is not freed under its thread";
    SetEvent(stuck.release.Get());
    // Messages are dispatched during the wait too, so that a report the thread posts on its way
    // out would be heard and counted.
    EXPECT_TRUE(PumpUntil([&] { return WaitForThread(thread.Get(), 0); }));
    EXPECT_TRUE(stuck.executed.load());
    EXPECT_TRUE(stuck.destroyed.load()) << "the thread frees its task once it is done";
    // Here the task's own checks pay off: it sees neither a destruction during Execute nor a
    // changed mark when it wakes.
    EXPECT_FALSE(stuck.destroyedWhileRunning.load());
    // The reports of a thread let go reach nobody once its owner is gone.
    static_cast<void>(PumpUntil([] { return false; }, 200));
    EXPECT_EQ(log_.reports.size(), heard);
}

TEST_F(WorkerTest, AStartWithoutServicesReportsTheFailureAndEnds) {
    // The core script is there but no service folder beside it, so the failure comes from finding
    // no services and not from a missing core.
    ASSERT_TRUE(WriteUtf8File(root_.File(L"Services\\Core.js"), TestCoreScript()));
    WorkerThread worker;
    worker.SetTargetWindow(window_);
    ASSERT_TRUE(worker.Start());
    const Event thread = DuplicateThread(worker);
    // The thread ends by itself after the failure; nobody has called Stop yet.
    ASSERT_TRUE(PumpUntil([&] { return WaitForThread(thread.Get(), 0); }));
    // The failure is the only report: neither ready nor idle comes before or after it.
    const std::vector<std::pair<WPARAM, LPARAM>> expected{{worker::kWorkerFailed, 0}};
    EXPECT_EQ(log_.reports, expected);
    EXPECT_EQ(factory_.InitializationError(), L"Translation services weren't found.");
    // Stopping a worker whose thread has already ended has to work as well.
    worker.Stop(1000);
}

// ---------------------------------------------------------------------------------------
// A translation whose current service cannot be reached: the other enabled services that take
// the languages stand in, in the settings' order, unless the settings say not to.

using testing_support::FakeHttpServer;
using testing_support::FakeReply;

// Installed as the network probe so that the outcome does not hang on the connection of the
// machine running the tests.
bool NetworkUp() {
    return true;
}

LRESULT CALLBACK ReplyWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == worker::UWM_REQUEST_DONE) {
        auto* replies =
            reinterpret_cast<std::vector<std::unique_ptr<worker::Reply>>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // The posted message carries a reply that the receiver has to take over. The list owns it
        // from here on, and RunTask hands out a copy.
        replies->push_back(utils::TakePosted<worker::Reply>(window, wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Tasks run as the worker runs them, against the services of a Services folder of the test's own.
class ServiceTaskTest : public testing::Test {
protected:
    // Starts the folder's services in `order` (none: folder order), makes `current` the current one and opens
    // the window the replies reach.
    void StartServices(int current, const std::vector<int>& order = {}) {
        factory_.SetServicesFolder(root_.File(L"Services"));
        ASSERT_TRUE(factory_.StartServices()) << testing_support::ToUtf8(factory_.InitializationError());
        // The order is applied before the current service is chosen, and the window is made last.
        // Tasks must be built after this call, since they take the window as the target of their
        // reply.
        if (!order.empty()) {
            factory_.ApplyServicesOrder(order);
        }
        ASSERT_TRUE(factory_.SelectService(current));
        window_ = CreateMessageWindow(L"WorkerTestReplies", ReplyWindowProc, &replies_);
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override {
        DestroyWindow(window_);
        factory_.DestroyServices();
        factory_.SetServicesFolder(L"");
        // Takes back the probe the derived fixtures set up, as it is shared by the whole process
        // and would otherwise stay in place for later tests.
        services::SetNetworkProbe(nullptr);
    }

    // Prepares and executes the task, then waits for its reply.
    worker::Reply RunTask(windows::tasks::Task& task) {
        task.Prepare();
        task.Execute();
        // The count may be taken after Execute because the reply is posted and not delivered
        // directly: it enters the list only when PumpUntil dispatches it.
        const size_t before = replies_.size();
        EXPECT_TRUE(PumpUntil([&] { return replies_.size() > before; }));
        // If no reply came, an empty one is returned, so the caller's checks fail in the ordinary
        // way instead of reading through a null pointer.
        return replies_.empty() || replies_.back() == nullptr ? worker::Reply{} : *replies_.back();
    }

    testing_support::SettingsCopyGuard guard_;
    testing_support::TempFolder root_;
    services::ServicesFactory& factory_ = services::GetServicesFactory();
    std::vector<std::unique_ptr<worker::Reply>> replies_;
    HWND window_ = nullptr;
};

// Five services on five servers, each with one reason to be used or passed over. The settings'
// order is 5 (current, connection reset), 9 (lacks the target language), 13 (disabled), 7 (answers
// with HTTP 500) and 12 (works).
class FallbackTaskTest : public ServiceTaskTest {
protected:
    static constexpr wchar_t kOnline[] = L"{\"translation\":\"hola\",\"sourceLang\":0,\"translationLang\":0,"
                                         L"\"romanization\":\"\"}";

    void SetUp() override {
        services::SetNetworkProbe(&NetworkUp);
        // The servers must run before the scripts are written, because each script contains the
        // address of its server.
        for (FakeHttpServer* server : {&current_, &withoutSpanish_, &disabled_, &broken_, &online_}) {
            ASSERT_TRUE(server->Start());
        }
        FakeReply reset;
        // A broken connection counts as a service that cannot be reached, which is what opens the
        // way to the other services. An HTTP error from the current service does not.
        reset.behaviour = FakeReply::Behaviour::Reset;
        current_.SetReply("/translate", reset);
        broken_.SetReply("/translate", FakeReply{500, {}, "down"});
        online_.SetReply("/translate", FakeReply{200, {}, testing_support::ToUtf8(kOnline)});
        // These two would answer correctly if anybody asked them. That they are never used must
        // therefore come from the rules for choosing a service and not from a failure.
        for (FakeHttpServer* server : {&withoutSpanish_, &disabled_}) {
            server->SetReply("/translate", FakeReply{200, {}, testing_support::ToUtf8(kOnline)});
        }

        ASSERT_TRUE(WriteUtf8File(root_.File(L"Services\\Core.js"), TestCoreScript()));
        const auto add = [this](const wchar_t* folder, int id, const FakeHttpServer& server) {
            testing_support::ServiceScriptOptions options;
            options.id = id;
            options.name = folder;
            options.host = server.Host();
            // Service 9 takes every language except 50, the target language that Run asks for.
            if (id == 9) {
                options.detect = 0;
                options.extra = L"function Service_IsLanguageSupported(n) { return n != 50; }";
            }
            ASSERT_TRUE(
                WriteUtf8File(root_.File(L"Services\\") + folder + L"\\Service.js", TestServiceScript(options)));
        };
        add(L"Current", 5, current_);
        add(L"Without Spanish", 9, withoutSpanish_);
        add(L"Disabled", 13, disabled_);
        add(L"Broken", 7, broken_);
        add(L"Online", 12, online_);
        // The order is given outright, as the folders' own order would not follow these numbers.
        StartServices(5, {5, 9, 13, 7, 12});
        Share(true);
    }

    // Changes just two values of the current settings. Service 13 stays disabled whether or not
    // falling back is allowed, so that switch is the only difference between two calls.
    static void Share(bool fallback) {
        services::SettingsCopy values = services::GetSettingsCopy();
        values.fallbackToOtherServices = fallback;
        values.disabledServices = {13};
        services::SetSettingsCopy(values);
    }

    // Runs the task as the worker would and returns its reply.
    template <typename T> worker::Reply Run(worker::Action action) {
        // The text has spaces around it on purpose: the reply is expected to hold "hello", which
        // shows that the task trims it. Languages 17 and 50 are given outright, so nothing needs
        // to be detected.
        T task(worker::MakeRequest(action, worker::TextSource::Given, L"  hello  ", 17, 50), window_);
        return RunTask(task);
    }

    // Counts all requests since the server was started. A test that runs several tasks has to read
    // the numbers as running totals.
    size_t Asked(const FakeHttpServer& server) const { return server.Requests().size(); }

    FakeHttpServer current_, withoutSpanish_, disabled_, broken_, online_;
};

TEST_F(FallbackTaskTest, AnotherEnabledServiceThatTakesTheLanguagesAnswersInTheSettingsOrder) {
    // The way through the services: 5 breaks the connection, 9 and 13 are passed over, 7 answers
    // with an error, and 12 delivers the translation.
    const worker::Reply reply = Run<windows::tasks::TaskTranslateInMainWindow>(worker::Action::Translate);
    EXPECT_TRUE(reply.worked);
    EXPECT_EQ(reply.code, services::ResultCode::Success);
    EXPECT_EQ(reply.record.translation, L"hola");
    EXPECT_EQ(reply.record.text, L"hello");
    // The record names the service that really answered and is marked as a fallback, while the
    // factory's current service remains 5.
    EXPECT_EQ(reply.record.serviceId, 12);
    EXPECT_TRUE(reply.record.fallback);
    // The one without the target language and the disabled one were never asked; the broken one
    // failed in its turn, and the current service stays what it was.
    EXPECT_EQ(Asked(current_), 1u);
    EXPECT_EQ(Asked(withoutSpanish_), 0u);
    EXPECT_EQ(Asked(disabled_), 0u);
    EXPECT_EQ(Asked(broken_), 1u);
    EXPECT_EQ(Asked(online_), 1u);
    EXPECT_EQ(factory_.CurrentService()->GetId(), 5);
}

TEST_F(FallbackTaskTest, TheCurrentServicesMessageStandsWhenNoneMayOrCanAnswer) {
    const std::wstring message = L"<Info> The service closed the connection.";
    // Switched off in the settings: nobody else sees the text.
    Share(false);
    worker::Reply reply = Run<windows::tasks::TaskTranslateInMainWindow>(worker::Action::Translate);
    EXPECT_EQ(reply.code, services::ResultCode::ConnectionClosed);
    EXPECT_EQ(reply.record.translation, message);
    EXPECT_FALSE(reply.record.fallback);
    // Both counts are zero if their sum is, so no text left for any other service.
    EXPECT_EQ(Asked(broken_) + Asked(online_), 0u);

    // Every one down: the message is the current service's, not the last one tried.
    Share(true);
    // Now the last candidate fails as well, with an error of its own that must not end up in the
    // reply.
    online_.SetReply("/translate", FakeReply{503, {}, "busy"});
    reply = Run<windows::tasks::TaskTranslateInMainWindow>(worker::Action::Translate);
    EXPECT_EQ(reply.code, services::ResultCode::ConnectionClosed);
    EXPECT_EQ(reply.record.translation, message);
    EXPECT_EQ(reply.record.serviceId, 5);
    EXPECT_EQ(Asked(online_), 1u);

    // A failure that is not about reaching the service is the answer: nobody else is asked.
    current_.SetReply("/translate", FakeReply{500, {}, "error"});
    reply = Run<windows::tasks::TaskTranslateInMainWindow>(worker::Action::Translate);
    EXPECT_EQ(reply.code, services::ResultCode::HttpError);
    EXPECT_EQ(reply.record.translation, L"<Info> The service answered with an error (HTTP 500).");
    EXPECT_EQ(Asked(online_), 1u);
}

TEST_F(FallbackTaskTest, CopyAndReplaceLeaveTheClipboardAloneWhenTheTranslationFails) {
    Share(false);
    const std::wstring users = L"What the user copied";
    ASSERT_TRUE(capture::SetClipboardText(users, window_));
    // Windows raises this number whenever the clipboard's content changes. It would give away even
    // a task that overwrote the text and then put the same text back.
    const DWORD sequence = GetClipboardSequenceNumber();

    worker::Reply reply = Run<windows::tasks::TaskCopyTranslation>(worker::Action::CopyTranslation);
    EXPECT_EQ(reply.code, services::ResultCode::ConnectionClosed);
    EXPECT_EQ(reply.record.translation, L"<Info> The service closed the connection.");
    // Replacing a selection goes through the clipboard too, so it is held to the same rule as
    // copying.
    reply = Run<windows::tasks::TaskReplaceSelection>(worker::Action::ReplaceSelection);
    EXPECT_EQ(reply.code, services::ResultCode::ConnectionClosed);
    // Neither copied nor pasted anything: the clipboard was not even opened for writing.
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    EXPECT_EQ(testing_support::ClipboardText(), users);

    // With a service standing in, its translation is what is copied.
    Share(true);
    // The counterpart of the checks above: with a translation in hand, the same task does write to
    // the clipboard.
    reply = Run<windows::tasks::TaskCopyTranslation>(worker::Action::CopyTranslation);
    EXPECT_EQ(reply.code, services::ResultCode::Success);
    EXPECT_EQ(testing_support::ClipboardText(), L"hola");
}

// ---------------------------------------------------------------------------
// Reading a picture, then translating what was read: the recognizer the request names gets the picture's
// bytes and the languages, and the text read takes the way a given text takes.

class RecognizeTaskTest : public ServiceTaskTest {
protected:
    // Two services with separate servers: number 5 translates and is the current one, number 21
    // only reads pictures. Each server's list of requests then shows which half of the work was
    // done.
    void SetUp() override {
        services::SetNetworkProbe(&NetworkUp);
        // The pair in the settings, 17 and 46, differs from the 23 and 11 that Run passes along.
        // The query the reader receives thus tells which pair was used.
        testing_support::SetServicePair(17, 46);
        ASSERT_TRUE(translator_.Start());
        ASSERT_TRUE(reader_.Start());
        translator_.SetReply("/detect", FakeReply{200, {}, "17"});
        translator_.SetReply("/translate", FakeReply{200,
                                                     {},
                                                     R"({"translation":"hola","sourceLang":0,"translationLang":0,)"
                                                     R"("romanization":""})"});
        ASSERT_TRUE(WriteUtf8File(root_.File(L"Services\\Core.js"), TestCoreScript()));
        testing_support::ServiceScriptOptions translator;
        translator.id = 5;
        translator.detect = 0;
        translator.host = translator_.Host();
        ASSERT_TRUE(WriteUtf8File(root_.File(L"Services\\Translator\\Service.js"), TestServiceScript(translator)));
        testing_support::ServiceScriptOptions reader;
        reader.id = 21;
        reader.name = L"Reader";
        reader.host = reader_.Host();
        reader.translate = -1;
        reader.visible = L"false";
        // The script writes its arguments into the query and a header, so the recorded request
        // shows exactly what the task passed on. The answer is JSON whose text, missing and unread
        // fields the tests set freely.
        reader.extra = LR"(
function Service_GetCapabiltyRecognizeText() { return 0; }
function Service_RecognizeTextSendRequest_BuildRequest(format, first, second) {
    return "/ocr?first=" + first + "&second=" + second;
}
function Service_RecognizeTextSendRequest_BuildRequestHeaders(format, first, second) { return "X-Format: " + format; }
function Service_RecognizeTextBuildResponse(reply, first, second) {
    var data = JSON.parse(reply);
    return { text: data.text, missing: data.missing, unread: data.unread };
})";
        ASSERT_TRUE(WriteUtf8File(root_.File(L"Services\\Reader\\Service.js"), TestServiceScript(reader)));
        // The translator is made current. The reader is reached only because a request names its
        // number, 21.
        StartServices(5);
    }

    // The asker's automatic pair is German and Chinese, the worker's settings copy's English and Russian.
    worker::Reply Run(std::string picture, const wchar_t* format, int recognizer = 21, int source = 0) {
        // The picture is shared and constant, so the request can be passed around without copying
        // the pixels. The languages are the source, the target 50 and the asker's pair, 23 and 11.
        windows::tasks::TaskRecognizeText task(
            worker::MakeRecognizeRequest(std::make_shared<const std::string>(std::move(picture)), format, recognizer,
                                         worker::PictureLanguages{source, 50, 23, 11}),
            window_);
        return RunTask(task);
    }

    static std::string GreyPicture() {
        // Eight white pixels make a picture 4 wide and 2 high. At 4 bytes a pixel one row takes 16
        // bytes, which is the stride given below.
        const std::vector<uint32_t> white(8, 0x00FFFFFFu);
        std::string bmp;
        EXPECT_TRUE(capture::GreyBmpFromScreen(white.data(), 4, 2, 16, bmp));
        return bmp;
    }

    FakeHttpServer translator_, reader_;
};

TEST_F(RecognizeTaskTest, TheTextReadIsTranslatedInTheSourceOrTheAskersPair) {
    // The text comes with spaces and a line break around it, and the answer always names 23 as
    // unread. Whether the reply passes that on depends on the languages asked for.
    reader_.SetReply("/ocr", FakeReply{200, {}, R"j({"text":"  hello\n","missing":"tesseract-ocr-deu","unread":23})j"});
    const std::string picture = GreyPicture();
    // Sources 0 and 1 both lead to the asker's pair, so the reader is asked for 23 and 11. Source
    // 46 is asked for alone with 0 as the second, and the unread 23 is then dropped because nobody
    // asked for it.
    const struct {
        int source;
        const char* query;
        int unread; // a language not asked for is not named
    } cases[] = {{0, "first=23&second=11", 23}, {1, "first=23&second=11", 23}, {46, "first=46&second=0", 0}};
    for (const auto& c : cases) {
        const worker::Reply reply = Run(picture, services::kBmpFormat, 21, c.source);
        EXPECT_EQ(reply.code, services::ResultCode::Success) << c.source;
        EXPECT_TRUE(reply.recognized);
        EXPECT_EQ(reply.record.text, L"hello");
        EXPECT_EQ(reply.record.translation, L"hola");
        EXPECT_EQ(reply.missingPacks, L"tesseract-ocr-deu");
        EXPECT_EQ(reply.unreadLanguage, c.unread) << c.source;
        EXPECT_EQ(reply.request.picture, nullptr) << "the pixels do not travel back";
        const testing_support::RecordedRequest asked = reader_.Requests().back();
        EXPECT_EQ(asked.Query(), c.query);
        EXPECT_EQ(asked.Header("Content-Type"), "image/bmp");
        EXPECT_EQ(asked.Header("X-Format"), "image/bmp");
        // The picture reaches the reader byte for byte, with nothing wrapped around it.
        EXPECT_EQ(asked.body, picture);
        // Searching backwards from position 0 only finds a match at the very start, so this checks
        // that the query begins with the trimmed text.
        EXPECT_EQ(translator_.Requests().back().Query().rfind("q=hello&", 0), 0u)
            << translator_.Requests().back().Query();
    }
}

TEST_F(RecognizeTaskTest, AnAskerThatTranslatesItselfGetsOnlyTheTextRead) {
    reader_.SetReply("/ocr", FakeReply{200, {}, R"({"text":"hello","missing":"","unread":0})"});
    // Only source and target are given here, without a pair, since no translation is to follow.
    worker::Request request = worker::MakeRecognizeRequest(std::make_shared<const std::string>(GreyPicture()),
                                                           services::kBmpFormat, 21, worker::PictureLanguages{0, 50});
    // Ends the task after the reading. The text then comes back with an empty translation, and it
    // is up to the asker to go on.
    request.translateRead = false;
    windows::tasks::TaskRecognizeText task(request, window_);
    const worker::Reply reply = RunTask(task);
    EXPECT_TRUE(reply.recognized);
    EXPECT_EQ(reply.record.text, L"hello");
    EXPECT_TRUE(reply.record.translation.empty());
    EXPECT_EQ(reader_.Requests().size(), 1u);
    // The translator is left out completely: it is not asked to detect the language either.
    EXPECT_TRUE(translator_.Requests().empty());
}

TEST_F(RecognizeTaskTest, WhatCannotBeReadIsToldAndNothingIsTranslated) {
    reader_.SetReply("/ocr", FakeReply{200, {}, R"({"text":"","missing":"","unread":0})"});
    // A BMP whose header claims 5000 x 5000 pixels in a few bytes.
    std::string huge(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER), '\0');
    // The header promises 25,000,000 pixels, but none follow. The refusal must therefore rest on
    // the stated size, before the picture's data is used or sent anywhere.
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 5000, 5000, 1, 1};
    std::memcpy(huge.data(), "BM", 2);
    // The picture header follows directly after the file header, of which only the "BM" mark is
    // filled in.
    std::memcpy(huge.data() + sizeof(BITMAPFILEHEADER), &header, sizeof(header));
    // Each row gives a picture, its format and the recognizer, then the expected result and how
    // many requests may reach the reader. Only the first row gets that far: the others are turned
    // down beforehand because of the picture or the service named.
    const struct {
        std::string picture;
        const wchar_t* format;
        int recognizer;
        services::ResultCode code;
        size_t readerRequests;
        const wchar_t* message;
    } cases[] = {
        {GreyPicture(), services::kBmpFormat, 21, services::ResultCode::NoTextFound, 1,
         L"<Info> No text was found in the picture."},
        {huge, services::kBmpFormat, 21, services::ResultCode::PictureTooLarge, 0,
         L"<Info> The picture is too large to read its text."},
        {"not a picture", services::kPngFormat, 21, services::ResultCode::EmptyText, 0,
         L"<Info> No data to translate."},
        {GreyPicture(), services::kBmpFormat, 99, services::ResultCode::NoCapability, 0,
         L"<Info> Service doesn't support the requested capability."},
        // A translator is no reader.
        {GreyPicture(), services::kBmpFormat, 5, services::ResultCode::NoCapability, 0,
         L"<Info> Service doesn't support the requested capability."},
    };
    for (const auto& c : cases) {
        // The server's list grows over all the rows, so only the difference belongs to this one.
        const size_t before = reader_.Requests().size();
        const worker::Reply reply = Run(c.picture, c.format, c.recognizer);
        EXPECT_EQ(reply.code, c.code) << testing_support::ToUtf8(c.message);
        // Nothing counts as recognized even when the reader did answer: an empty text is a failure
        // with a message of its own, and that message stands where the translation would be.
        EXPECT_FALSE(reply.recognized);
        EXPECT_TRUE(reply.record.text.empty());
        EXPECT_EQ(reply.record.translation, c.message);
        EXPECT_EQ(reader_.Requests().size() - before, c.readerRequests);
    }
    // Checked once after all the rows: none of these failures may lead to a request for
    // translation or detection.
    EXPECT_TRUE(translator_.Requests().empty());
}

} // namespace
