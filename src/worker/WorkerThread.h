#pragma once
#include <windows.h>

#include <memory>

#include "utils/Thread.h"
#include "worker/Request.h"
#include "worker/tasks/Task.h"

namespace worker {

// The thread that does everything slow: it loads the services, then runs one
// task at a time. It holds at most one waiting task; a request made while one
// waits is dropped, never queued. It reports to its target window (the
// application window) with UWM_WORKER_STATUS, posted.
//
// What the thread uses lives in a block it shares with this object: a worker
// that did not stop in time keeps it, and its task, until it ends on its own,
// however long after this object is gone.
class WorkerThread final : public RequestQueue {
public:
    WorkerThread();
    ~WorkerThread() override;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // The window that hears the status reports; set before Start.
    void SetTargetWindow(HWND window);

    // Starts the thread once; false when the system refuses it.
    [[nodiscard]] bool Start();

    // Hands a task over (user-interface thread only). When a task is already
    // waiting the new one is destroyed at once; otherwise it waits for the
    // worker, which owns it from now on. Whether it was taken.
    bool QueueTask(std::unique_ptr<windows::tasks::Task> task);

    // RequestQueue: the task for the request, queued.
    bool Submit(const Request& request, HWND replyTo) override;
    // Whether the worker waits for work (true from the start, so that one
    // request made while the services load waits in the slot and runs after).
    [[nodiscard]] bool IsIdle() const override;

    // Ends the loop after the task in hand and waits for the thread at most
    // `milliseconds`. The thread is never killed: one that is still running
    // is let go with what it uses.
    void Stop(DWORD milliseconds);

    [[nodiscard]] bool HasHandle() const { return thread_.HasHandle(); }
    // The thread's handle while there is one (not to be closed by the caller).
    [[nodiscard]] HANDLE Handle() const { return thread_.Handle(); }

    // The task for a request.
    [[nodiscard]] static std::unique_ptr<windows::tasks::Task> MakeTask(const Request& request, HWND replyTo);

private:
    struct Shared;
    static void Run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
    utils::Thread thread_;
};

} // namespace worker
