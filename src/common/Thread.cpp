/*
 * Wraps one Windows thread handle: Start passes the object itself to Entry, which calls the
 * virtual hooks in order, and Join gives the handle up.
 */
#include "common/Thread.h"

#include <process.h>

namespace common {

Thread::~Thread() {
    if (handle_ != nullptr) {
        CloseHandle(handle_);
    }
}

bool Thread::Start() {
    if (handle_ == nullptr) {
        handle_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Thread::Entry, this, 0, nullptr));
    }
    return handle_ != nullptr;
}

unsigned __stdcall Thread::Entry(void* self) {
    auto* thread = static_cast<Thread*>(self);
    try {
        thread->OnThreadStart();
        // Set after the start hook, so IsRunning can still be false just after Start returns.
        thread->running_.store(true);
        thread->ThreadMain();
    } catch (...) {
        // Nothing may leave a thread's entry: the thread just ends.
    }
    thread->running_.store(false);
    try {
        thread->OnThreadExit();
    } catch (...) {
    }
    return 0;
}

void Thread::Join(DWORD milliseconds) {
    if (handle_ == nullptr) {
        return;
    }
    DWORD code = 0;
    if (GetExitCodeThread(handle_, &code) && code == STILL_ACTIVE) {
        WaitForSingleObject(handle_, milliseconds);
    }
    CloseHandle(handle_);
    // With the handle cleared, a later Start creates a new thread.
    handle_ = nullptr;
    running_.store(false);
}

} // namespace common
