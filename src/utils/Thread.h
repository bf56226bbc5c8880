#pragma once
#include <windows.h>

#include <functional>

#include "utils/UniqueHandle.h"

namespace utils {

// A thread that runs one piece of work. The thread owns the work (a function
// object and what it captured) and frees it when the work ends, so a thread
// that did not end in time can be let go without anything being freed under
// it: work must own what it touches (values, shared pointers), never borrow
// from the object that started it.
class Thread {
public:
    Thread() = default;
    // A thread still running is let go, never waited for or killed.
    ~Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `work` on a new thread, letting go of an earlier one. False when
    // the system refuses the thread (the work is then not run).
    [[nodiscard]] bool Start(std::function<void()> work);
    // Waits at most `milliseconds`; true when the thread has ended or there is none.
    bool Wait(DWORD milliseconds);
    // Lets the thread go: it runs on with its work until that ends.
    void Release() { handle_.Reset(); }

    [[nodiscard]] bool HasHandle() const { return handle_.Valid(); }
    // The thread's handle while there is one (not to be closed by the caller).
    [[nodiscard]] HANDLE Handle() const { return handle_.Get(); }
    // The thread's id while there is a handle, else 0.
    [[nodiscard]] DWORD Id() const { return handle_.Valid() ? GetThreadId(handle_.Get()) : 0; }

private:
    static unsigned __stdcall Entry(void* work);

    UniqueHandle<HANDLE, &CloseHandle> handle_;
};

} // namespace utils
