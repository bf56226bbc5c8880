/*
 * Runs requests as tasks, one at a time, on a background thread and posts its progress to the
 * target window. Submit turns a request into a task, QueueTask puts it in the single slot and sets
 * an event, and Run wakes, takes the task through Prepare and Execute, deletes it and only then
 * empties the slot. The two threads share state through the atomics and the event of the Shared
 * block, which lasts until its last holder lets go.
 */
#include "worker/WorkerThread.h"

#include <atomic>
#include <utility>

#include "services/ServicesFactory.h"
#include "worker/WorkerStatus.h"
#include "worker/tasks/TaskBackTranslation.h"
#include "worker/tasks/TaskCopySelection.h"
#include "worker/tasks/TaskCopyTranslation.h"
#include "worker/tasks/TaskListenText.h"
#include "worker/tasks/TaskRecognizeText.h"
#include "worker/tasks/TaskRenderTranslateData.h"
#include "worker/tasks/TaskReplaceSelection.h"
#include "worker/tasks/TaskShowIcons.h"
#include "worker/tasks/TaskShowMainWindow.h"
#include "worker/tasks/TaskShowPopupWindow.h"
#include "worker/tasks/TaskTranslateInMainWindow.h"
#include "worker/tasks/TaskWebSearch.h"

namespace worker {

struct WorkerThread::Shared {
    std::atomic<HWND> target{nullptr}; // not owned
    std::atomic<bool> active{true};
    std::atomic<bool> idle{true};
    // The waiting task: written by QueueTask only when empty, emptied by the worker only when it is done.
    std::atomic<windows::tasks::Task*> pending{nullptr};
    // Auto-reset and unset at first: a signal given before the worker waits is kept, so a task
    // queued while the services load is found at the first wait.
    utils::UniqueKernelHandle wakeUp{CreateEventW(nullptr, FALSE, FALSE, nullptr)};

    // Frees a task the loop never finished: one still waiting when the loop ended, or one that
    // threw.
    ~Shared() { delete pending.exchange(nullptr); }

    void Report(WPARAM code, LPARAM argument = 0) const {
        // Read once, so that the window tested is the window posted to even if the destructor
        // clears the target in between.
        if (HWND window = target.load()) {
            PostMessageW(window, UWM_WORKER_STATUS, code, argument);
        }
    }
};

WorkerThread::WorkerThread() : shared_(std::make_shared<Shared>()) {}

WorkerThread::~WorkerThread() {
    // A thread still running is let go: it reports to nobody now.
    shared_->target.store(nullptr);
    Stop(0);
}

void WorkerThread::SetTargetWindow(HWND window) {
    shared_->target.store(window);
}

bool WorkerThread::Start() {
    // The thread holds the block for as long as it runs.
    return thread_.HasHandle() || thread_.Start([shared = shared_] { Run(shared); });
}

bool WorkerThread::IsIdle() const {
    return shared_->idle.load();
}

bool WorkerThread::QueueTask(std::unique_ptr<windows::tasks::Task> task) {
    if (task == nullptr || shared_->pending.load() != nullptr) {
        return false; // busy: the request is dropped with the task
    }
    // Stored before the event is set, so the woken worker finds it. The test above and this store
    // need no lock while one thread queues, since the worker only ever empties the slot.
    shared_->pending.store(task.release());
    SetEvent(shared_->wakeUp.Get());
    return true;
}

bool WorkerThread::Submit(const Request& request, HWND replyTo) {
    // No task is made for a request that would be dropped.
    if (!shared_->active.load() || shared_->pending.load() != nullptr) {
        return false;
    }
    return QueueTask(MakeTask(request, replyTo));
}

std::unique_ptr<windows::tasks::Task> WorkerThread::MakeTask(const Request& request, HWND replyTo) {
    switch (request.action) {
    case Action::Popup:
        return std::make_unique<windows::tasks::TaskShowPopupWindow>(request, replyTo);
    case Action::WebSearch:
        return std::make_unique<windows::tasks::TaskWebSearch>(request, replyTo);
    case Action::Listen:
        return std::make_unique<windows::tasks::TaskListenText>(request, replyTo);
    case Action::CopyTranslation:
        return std::make_unique<windows::tasks::TaskCopyTranslation>(request, replyTo);
    case Action::ReplaceSelection:
        return std::make_unique<windows::tasks::TaskReplaceSelection>(request, replyTo);
    case Action::Capture:
        return std::make_unique<windows::tasks::TaskShowIcons>(request, replyTo);
    case Action::MainWindow:
        return std::make_unique<windows::tasks::TaskShowMainWindow>(request, replyTo);
    case Action::Translate:
        return std::make_unique<windows::tasks::TaskTranslateInMainWindow>(request, replyTo);
    case Action::BackTranslate:
        return std::make_unique<windows::tasks::TaskBackTranslation>(request, replyTo);
    case Action::CopyText:
        return std::make_unique<windows::tasks::TaskCopySelection>(request, replyTo);
    case Action::Render:
        return std::make_unique<windows::tasks::TaskRenderTranslateData>(request, replyTo);
    case Action::RecognizeText:
        return std::make_unique<windows::tasks::TaskRecognizeText>(request, replyTo);
    }
    // A value outside the cases gives no task; QueueTask refuses the null and Submit returns
    // false.
    return nullptr;
}

void WorkerThread::Run(const std::shared_ptr<Shared>& shared) {
    services::ServicesFactory& factory = services::GetServicesFactory();
    try {
        if (!factory.StartServices()) {
            shared->Report(kWorkerFailed);
            return;
        }
        shared->Report(kWorkerReady);
        while (shared->active.load()) {
            shared->idle.store(true);
            shared->Report(kWorkerIdleChanged, 1);
            WaitForSingleObject(shared->wakeUp.Get(), INFINITE);
            // Stop sets the same event, so the flag is read again here: a task still waiting at
            // that moment is not run.
            if (!shared->active.load()) {
                break;
            }
            // The pointer stays in the slot while the task runs, so a request made meanwhile is
            // refused, not kept for later.
            windows::tasks::Task* task = shared->pending.load();
            if (task == nullptr) {
                continue;
            }
            shared->idle.store(false);
            shared->Report(kWorkerIdleChanged, 0);
            // Runs before the long phase is reported, so a selection is captured before the target
            // window hears of it.
            task->Prepare();
            shared->Report(kWorkerLongBegin);
            task->Execute();
            shared->Report(kWorkerLongEnd);
            delete task;
            shared->pending.store(nullptr);
        }
    } catch (...) {
        // Nothing may leave a thread's entry: the thread just ends.
    }
    factory.DestroyServices();
}

// The flag is cleared before the event is set, so a waiting worker wakes to see it. A task already
// running is finished first, as the loop reads the flag only between tasks.
void WorkerThread::Stop(DWORD milliseconds) {
    shared_->active.store(false);
    SetEvent(shared_->wakeUp.Get());
    if (!thread_.Wait(milliseconds)) {
        thread_.Release();
    }
}

} // namespace worker
