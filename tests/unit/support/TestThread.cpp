#include "support/TestThread.h"

#include <process.h>

#include <utility>

#include "support/TestWindows.h"

namespace testing_support {
namespace {

constexpr DWORD kPumpSlice = 5;

} // namespace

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
    // A wait that also ends every few milliseconds: input that arrived while the queue was being read
    // may set no new wake bit under Wine, and the thread's windows would answer it only after the body.
    while (handle_ != nullptr &&
           MsgWaitForMultipleObjectsEx(1, &handle_, kPumpSlice, QS_ALLINPUT, MWMO_INPUTAVAILABLE) != WAIT_OBJECT_0) {
        PumpMessages();
    }
    Join();
}

unsigned __stdcall TestThread::Run(void* self) {
    static_cast<TestThread*>(self)->body_();
    return 0;
}

} // namespace testing_support
