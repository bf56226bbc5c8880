#pragma once
#include <windows.h>

#include <functional>
#include <memory>

#include "utils/Thread.h"

namespace utils {

// A thread for work that may never end and cannot be interrupted: a script
// engine (Wine's JScript cannot be stopped), a WinInet call that waits for a
// server that says nothing. The owner hands the work to this thread and waits
// for it no longer than a time limit. Work that overruns is given up with its
// thread: the thread goes on at idle priority with what it holds, and every
// later Run fails at once.
//
// The work must own what it touches (capture shared pointers, not references
// to the caller's locals): after an overrun it may still run on its own. One
// owner thread calls Run at a time.
class BoundedThread {
public:
    BoundedThread();
    // Asks the thread to end and waits a few seconds for it; a thread that was
    // given up is left alone.
    ~BoundedThread();
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;

    // Runs `work` on the thread (started on first use, COM initialised there
    // in the multithreaded apartment) and waits at most `limitMs`. Work asked
    // for from the thread itself runs at once. False when the thread could not
    // be started or the work overran.
    [[nodiscard]] bool Run(std::function<void()> work, DWORD limitMs);

    // Whether work overran and the thread was given up.
    [[nodiscard]] bool GaveUp() const { return gaveUp_; }

private:
    struct Shared;
    static void Serve(Shared& shared);
    [[nodiscard]] bool Start();

    std::shared_ptr<Shared> shared_;
    Thread thread_;
    DWORD threadId_ = 0;
    bool gaveUp_ = false;
};

} // namespace utils
