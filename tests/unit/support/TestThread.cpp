/*
 * Runs a test's function on a C runtime thread whose handle is kept until a join closes and clears
 * it, so joining again does nothing.
 */
#include "support/TestThread.h"

#include <process.h>

#include <utility>

#include "support/TestWindows.h"

namespace testing_support {

TestThread::TestThread(std::function<void()> body) : body_(std::move(body)) {
    // Started in the constructor's body, when body_ is already set, because Run may use it at
    // once.
    handle_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &TestThread::Run, this, 0, nullptr));
}

void TestThread::Join() {
    if (handle_ != nullptr) {
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }
}

void TestThread::JoinWhilePumping() {
    while (handle_ != nullptr &&
           MsgWaitForMultipleObjects(1, &handle_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        // A window message ended the wait, not the thread, so the queue is emptied before waiting
        // again.
        PumpMessages();
    }
    Join();
}

unsigned __stdcall TestThread::Run(void* self) {
    static_cast<TestThread*>(self)->body_();
    return 0;
}

} // namespace testing_support
