#include "utils/Thread.h"

#include <process.h>

#include <memory>
#include <utility>

namespace utils {

bool Thread::Start(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    handle_.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &Thread::Entry, owned.get(), 0, nullptr)));
    if (!handle_.Valid()) {
        return false;
    }
    static_cast<void>(owned.release());
    return true;
}

unsigned __stdcall Thread::Entry(void* work) {
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
    try {
        (*owned)();
    } catch (...) {
        // Nothing may leave a thread's entry: the thread just ends.
    }
    return 0;
}

bool Thread::Wait(DWORD milliseconds) {
    if (!handle_.Valid()) {
        return true;
    }
    if (WaitForSingleObject(handle_.Get(), milliseconds) != WAIT_OBJECT_0) {
        return false;
    }
    handle_.Reset();
    return true;
}

} // namespace utils
