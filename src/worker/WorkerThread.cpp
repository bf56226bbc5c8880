/*
 * Runs tasks one after another on its own thread, fed through the single slot pending_. QueueTask
 * fills the slot and signals wakeUp_; ThreadMain wakes, runs the task on record_ and empties the
 * slot. The services are started and destroyed on this same thread.
 */
#include "worker/WorkerThread.h"

#include <utility>

#include "services/ServicesFactory.h"
#include "utils/Messages.h"

namespace windows {

// The event resets itself and keeps a signal set before the wait, so a request made while the
// services load is not lost.
WorkerThread::WorkerThread() : wakeUp_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

WorkerThread::~WorkerThread() {
    // A task handed over but never run is the worker's to free.
    delete pending_.exchange(nullptr);
}

void WorkerThread::Report(WPARAM code, LPARAM argument) {
    if (target_ != nullptr) {
        SendMessageW(target_, utils::UWM_WORKER_STATUS, code, argument);
    }
}

void WorkerThread::QueueTask(std::unique_ptr<tasks::Task> task) {
    if (pending_.load() != nullptr) {
        return; // busy: the request is dropped with the task
    }
    // The slot is filled before the signal, so the woken worker finds the task.
    pending_.store(task.release());
    SetEvent(wakeUp_.Get());
}

void WorkerThread::ThreadMain() {
    services::ServicesFactory& factory = services::GetServicesFactory();
    if (!factory.StartServices()) {
        Report(utils::kWorkerFailed);
        return;
    }
    Report(utils::kWorkerReady);
    while (active_.load()) {
        idle_.store(true);
        Report(utils::kWorkerIdleChanged, 1);
        WaitForSingleObject(wakeUp_.Get(), INFINITE);
        // Stop signals the same event, so a wake-up may mean the end; a task still in the slot is
        // then left to the destructor.
        if (!active_.load()) {
            break;
        }
        idle_.store(false);
        Report(utils::kWorkerIdleChanged, 0);
        tasks::Task* task = pending_.load();
        if (task == nullptr) {
            continue;
        }
        task->Prepare(record_);
        Report(utils::kWorkerLongBegin);
        task->Execute(record_);
        Report(utils::kWorkerLongEnd);
        delete task;
        // The slot stays filled while the task runs, so QueueTask drops whatever arrives in that
        // time.
        pending_.store(nullptr);
    }
    factory.DestroyServices();
}

void WorkerThread::Stop(DWORD milliseconds) {
    active_.store(false);
    SetEvent(wakeUp_.Get());
    if (!HasHandle()) {
        return;
    }
    // A fixed deadline keeps handled reports from extending the wait: with 5000 milliseconds and a
    // report after 1200, 3800 remain.
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            break;
        }
        HANDLE thread = Handle();
        const DWORD waited =
            MsgWaitForMultipleObjects(1, &thread, FALSE, static_cast<DWORD>(deadline - now), QS_SENDMESSAGE);
        if (waited != WAIT_OBJECT_0 + 1) {
            break;
        }
        // Only the reports the worker sends are handled here, nothing the user does.
        MSG message;
        // Peeking delivers the waiting sent messages inside the call, which releases a worker
        // blocked in Report.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    Join(0);
}

} // namespace windows
