#pragma once
#include <windows.h>

#include <functional>

namespace testing_support {

// Runs a function on a thread of its own; the object waits for it when it goes.
class TestThread {
public:
    explicit TestThread(std::function<void()> body);
    ~TestThread() { Join(); }
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    void Join();
    // Waits for the thread, sending the messages of this one meanwhile: the
    // windows of the test live on this thread.
    void JoinWhilePumping();

private:
    static unsigned __stdcall Run(void* self);

    std::function<void()> body_;
    HANDLE handle_ = nullptr;
};

} // namespace testing_support
