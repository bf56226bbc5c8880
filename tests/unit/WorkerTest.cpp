#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/ServicesFactory.h"
#include "support/ServiceFixtures.h"
#include "support/TempFolder.h"
#include "utils/UniqueHandle.h"
#include "worker/WorkerStatus.h"
#include "worker/WorkerThread.h"
#include "worker/tasks/Task.h"

using testing_support::TestCoreScript;
using testing_support::TestServiceScript;
using testing_support::WriteUtf8File;
using worker::WorkerThread;

namespace {

using Event = utils::UniqueHandle<HANDLE, &CloseHandle>;

Event NewEvent() {
    return Event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

// The statuses a worker reports, as the application window hears them.
struct StatusLog {
    std::vector<std::pair<WPARAM, LPARAM>> reports;
};

LRESULT CALLBACK StatusWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == worker::UWM_WORKER_STATUS) {
        auto* log = reinterpret_cast<StatusLog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        log->reports.emplace_back(wParam, lParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateStatusWindow(StatusLog& log) {
    static const ATOM atom = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = StatusWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"WorkerTestStatus";
        return RegisterClassW(&windowClass);
    }();
    EXPECT_NE(atom, 0);
    HWND window = CreateWindowExW(0, L"WorkerTestStatus", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log));
    return window;
}

// Handles messages (the worker's reports among them) until `done` holds or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 10000) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    while (!done()) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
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
    std::atomic<bool> prepared{false};
    std::atomic<bool> executed{false};
    std::atomic<bool> destroyed{false};
    // Set when the task was destroyed while its Execute still ran.
    std::atomic<bool> destroyedWhileRunning{false};
    // Set by the test to let a blocking task finish.
    Event release = NewEvent();
    Event started = NewEvent();
};

class ProbeTask final : public windows::tasks::Task {
public:
    ProbeTask(TaskTrace& trace, bool blocks) : Task(worker::Request{}, nullptr), trace_(trace), blocks_(blocks) {}
    ~ProbeTask() override {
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
            WaitForSingleObject(trace_.release.Get(), INFINITE);
        }
        // Freed memory under a running task would show here, as would a second destruction.
        if (canary_ != kAlive) {
            trace_.destroyedWhileRunning.store(true);
        }
        running_.store(false);
        trace_.executed.store(true);
    }

private:
    static constexpr unsigned kAlive = 0xC0FFEEu;
    static constexpr unsigned kDead = 0xDEADu;
    TaskTrace& trace_;
    bool blocks_;
    std::atomic<bool> running_{false};
    unsigned canary_ = kAlive;
};

class WorkerTest : public testing::Test {
protected:
    void SetUp() override {
        factory_.SetServicesFolder(root_.File(L"Services"));
        window_ = CreateStatusWindow(log_);
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override {
        DestroyWindow(window_);
        factory_.DestroyServices();
        factory_.SetServicesFolder(L"");
    }

    void WriteServices() {
        ASSERT_TRUE(WriteUtf8File(root_.File(L"Services\\Core.js"), TestCoreScript()));
        ASSERT_TRUE(WriteUtf8File(root_.File(L"Services\\One\\Service.js"), TestServiceScript({})));
    }

    // Waits until the worker's thread has ended, through a handle of our own.
    static bool WaitForThread(HANDLE thread, DWORD milliseconds) {
        return WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
    }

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
    TaskTrace trace;
    WorkerThread worker;
    worker.SetTargetWindow(window_);
    // Handed over before the thread even starts: the slot holds it.
    EXPECT_TRUE(worker.IsIdle());
    worker.QueueTask(std::make_unique<ProbeTask>(trace, false));
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(PumpUntil([&] { return trace.destroyed.load() && log_.reports.size() >= 6; }));
    EXPECT_TRUE(trace.prepared.load());
    EXPECT_TRUE(trace.executed.load());

    const std::vector<std::pair<WPARAM, LPARAM>> expected{
        {worker::kWorkerReady, 0},     {worker::kWorkerIdleChanged, 1}, {worker::kWorkerIdleChanged, 0},
        {worker::kWorkerLongBegin, 0}, {worker::kWorkerLongEnd, 0},     {worker::kWorkerIdleChanged, 1},
    };
    EXPECT_EQ(log_.reports, expected);
    EXPECT_TRUE(worker.IsIdle());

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
    ASSERT_TRUE(PumpUntil([&] { return !log_.reports.empty(); }));
    worker.QueueTask(std::make_unique<ProbeTask>(first, true));
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(first.started.Get(), 0) == WAIT_OBJECT_0; }));
    EXPECT_FALSE(worker.IsIdle());

    worker.QueueTask(std::make_unique<ProbeTask>(second, false));
    EXPECT_TRUE(second.destroyed.load()) << "the second request is destroyed at once";
    EXPECT_FALSE(second.prepared.load());

    SetEvent(first.release.Get());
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
    auto worker = std::make_unique<WorkerThread>();
    worker->SetTargetWindow(window_);
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(PumpUntil([&] { return !log_.reports.empty(); }));
    worker->QueueTask(std::make_unique<ProbeTask>(stuck, true));
    ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(stuck.started.Get(), 0) == WAIT_OBJECT_0; }));

    const Event thread = DuplicateThread(*worker);
    const ULONGLONG before = GetTickCount64();
    worker->Stop(300);
    const ULONGLONG waited = GetTickCount64() - before;
    EXPECT_GE(waited, 250u);
    EXPECT_LT(waited, 2000u);
    EXPECT_FALSE(worker->HasHandle());
    EXPECT_FALSE(WaitForThread(thread.Get(), 0)) << "the thread is let go, not killed";

    // The worker goes while its thread still runs the task: the thread keeps what it uses.
    static_cast<void>(PumpUntil([] { return false; }, 100));
    const size_t heard = log_.reports.size();
    worker.reset();
    EXPECT_FALSE(stuck.destroyed.load()) << "the running task is not freed under its thread";
    SetEvent(stuck.release.Get());
    EXPECT_TRUE(PumpUntil([&] { return WaitForThread(thread.Get(), 0); }));
    EXPECT_TRUE(stuck.executed.load());
    EXPECT_TRUE(stuck.destroyed.load()) << "the thread frees its task once it is done";
    EXPECT_FALSE(stuck.destroyedWhileRunning.load());
    // The reports of a thread let go reach nobody once its owner is gone.
    static_cast<void>(PumpUntil([] { return false; }, 200));
    EXPECT_EQ(log_.reports.size(), heard);
}

TEST_F(WorkerTest, AStartWithoutServicesReportsTheFailureAndEnds) {
    ASSERT_TRUE(WriteUtf8File(root_.File(L"Services\\Core.js"), TestCoreScript()));
    WorkerThread worker;
    worker.SetTargetWindow(window_);
    ASSERT_TRUE(worker.Start());
    const Event thread = DuplicateThread(worker);
    ASSERT_TRUE(PumpUntil([&] { return WaitForThread(thread.Get(), 0); }));
    const std::vector<std::pair<WPARAM, LPARAM>> expected{{worker::kWorkerFailed, 0}};
    EXPECT_EQ(log_.reports, expected);
    EXPECT_EQ(factory_.InitializationError(), L"Translation services weren't found.");
    worker.Stop(1000);
}

} // namespace
