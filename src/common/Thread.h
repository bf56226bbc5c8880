#pragma once
#include <windows.h>

#include <atomic>

namespace common {

// Base of the program's threads (the worker, the spell checker, the update
// check): a thread runs ThreadMain once, framed by the start and exit hooks.
class Thread {
public:
    Thread() = default;
    // The thread must have ended or been let go (Join) before its object goes.
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread unless it has a handle already; whether a handle exists.
    bool Start();
    // Waits at most `milliseconds` for the thread to end, then lets its handle
    // go whether it ended or not. The thread is never killed.
    void Join(DWORD milliseconds);

    [[nodiscard]] bool IsRunning() const { return running_.load(); }
    [[nodiscard]] bool HasHandle() const { return handle_ != nullptr; }
    // The thread's handle while there is one (not to be closed by the caller).
    [[nodiscard]] HANDLE Handle() const { return handle_; }

protected:
    virtual void OnThreadStart() {}
    virtual void ThreadMain() = 0;
    virtual void OnThreadExit() {}

private:
    static unsigned __stdcall Entry(void* self);

    HANDLE handle_ = nullptr;
    std::atomic<bool> running_{false};
};

} // namespace common
