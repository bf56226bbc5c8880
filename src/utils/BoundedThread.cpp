#include "utils/BoundedThread.h"

#include <objbase.h>
#include <process.h>

#include <utility>

namespace utils {
namespace {

// How long the owner waits for the thread to finish and end.
constexpr DWORD kExitLimitMs = 5000;
// Work comes in bursts (a service's set-up makes dozens of script calls), and
// waking a sleeping thread costs tens of microseconds under Wine: each side
// watches for a fraction of a millisecond before it sleeps.
constexpr int kSpins = 20000;

} // namespace

// What the owner and the thread share; it lives as long as either holds it.
struct BoundedThread::Shared {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
    std::function<void()> work;
    bool pending = false; // work waits for the thread
    bool done = false;    // the last work finished
    bool quit = false;    // the owner is gone: end once idle
    bool gaveUp = false;  // the owner stopped waiting: end after the work
};

BoundedThread::BoundedThread() : shared_(std::make_shared<Shared>()) {}

BoundedThread::~BoundedThread() {
    if (!thread_.HasHandle()) {
        return;
    }
    AcquireSRWLockExclusive(&shared_->lock);
    shared_->quit = true;
    WakeAllConditionVariable(&shared_->changed);
    ReleaseSRWLockExclusive(&shared_->lock);
    static_cast<void>(thread_.Wait(kExitLimitMs));
}

void BoundedThread::Serve(Shared& shared) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);

    AcquireSRWLockExclusive(&shared.lock);
    for (;;) {
        for (int spin = 0; spin < kSpins && !shared.pending && !shared.quit; ++spin) {
            ReleaseSRWLockExclusive(&shared.lock);
            YieldProcessor();
            AcquireSRWLockExclusive(&shared.lock);
        }
        while (!shared.pending && !shared.quit) {
            SleepConditionVariableSRW(&shared.changed, &shared.lock, INFINITE, 0);
        }
        if (!shared.pending) {
            break;
        }
        std::function<void()> work = std::move(shared.work);
        shared.work = nullptr;
        shared.pending = false;
        ReleaseSRWLockExclusive(&shared.lock);
        try {
            work();
        } catch (...) {
            // Nothing thrown may end the thread: the owner only sees the work done.
        }
        // What the work captured (an engine among it) goes here, on its own thread.
        work = nullptr;
        AcquireSRWLockExclusive(&shared.lock);
        shared.done = true;
        WakeAllConditionVariable(&shared.changed);
        if (shared.gaveUp) {
            break;
        }
    }
    ReleaseSRWLockExclusive(&shared.lock);
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
}

bool BoundedThread::Start() {
    // The thread holds the shared state for as long as it runs, whatever the owner does.
    if (!thread_.Start([shared = shared_] { Serve(*shared); })) {
        return false;
    }
    threadId_ = thread_.Id();
    return true;
}

bool BoundedThread::Run(std::function<void()> work, DWORD limitMs) {
    if (gaveUp_) {
        return false;
    }
    if (thread_.HasHandle() && GetCurrentThreadId() == threadId_) {
        work();
        return true;
    }
    if (!thread_.HasHandle() && !Start()) {
        return false;
    }
    const ULONGLONG deadline = GetTickCount64() + limitMs;
    AcquireSRWLockExclusive(&shared_->lock);
    shared_->work = std::move(work);
    shared_->pending = true;
    shared_->done = false;
    WakeAllConditionVariable(&shared_->changed);
    for (int spin = 0; spin < kSpins && !shared_->done; ++spin) {
        ReleaseSRWLockExclusive(&shared_->lock);
        YieldProcessor();
        AcquireSRWLockExclusive(&shared_->lock);
    }
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (shared_->done || now >= deadline) {
            break;
        }
        SleepConditionVariableSRW(&shared_->changed, &shared_->lock, static_cast<DWORD>(deadline - now), 0);
    }
    const bool finished = shared_->done;
    if (!finished) {
        shared_->gaveUp = true;
    }
    ReleaseSRWLockExclusive(&shared_->lock);
    if (finished) {
        return true;
    }
    // The stuck work may never end: it gets what the machine has to spare, no more.
    gaveUp_ = true;
    SetThreadPriority(thread_.Handle(), THREAD_PRIORITY_IDLE);
    thread_.Release();
    return false;
}

} // namespace utils
