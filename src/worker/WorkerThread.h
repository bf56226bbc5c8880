#pragma once
#include <windows.h>

#include <atomic>
#include <memory>

#include "common/Thread.h"
#include "services/TranslateData.h"
#include "utils/UniqueHandle.h"
#include "worker/tasks/Task.h"

namespace windows {

// The thread that does everything slow: it loads the services, then runs one
// task at a time. It holds at most one waiting task; a request made while one
// waits is dropped, never queued. It reports to its target window (the
// application window) with UWM_WORKER_STATUS, sent, so it waits until each
// report is handled.
class WorkerThread final : public common::Thread {
public:
    WorkerThread();
    ~WorkerThread() override;

    // The window that hears the status reports; set before Start.
    void SetTargetWindow(HWND window) { target_ = window; }

    // Hands a task over (user-interface thread only). When a task is already
    // waiting the new one is destroyed at once; otherwise it waits for the
    // worker, which owns it from now on (a null task just wakes the worker).
    void QueueTask(std::unique_ptr<tasks::Task> task);

    // Whether the worker waits for work (true from the start, so that one
    // request made while the services load waits in the slot and runs after).
    [[nodiscard]] bool IsIdle() const { return idle_.load(); }

    // Ends the loop after the task in hand and waits for the thread at most
    // `milliseconds`, handling the reports it sends meanwhile, so that a
    // worker in the middle of one does not make the wait run out. The thread
    // is never killed.
    void Stop(DWORD milliseconds);

protected:
    void ThreadMain() override;

private:
    void Report(WPARAM code, LPARAM argument = 0);

    HWND target_ = nullptr; // not owned
    std::atomic<bool> active_{true};
    std::atomic<bool> idle_{true};
    // The waiting task: written by QueueTask only when empty, emptied by the worker only when it is done.
    std::atomic<tasks::Task*> pending_{nullptr};
    utils::UniqueHandle<HANDLE, &CloseHandle> wakeUp_;
    services::TranslateData record_;
};

} // namespace windows
