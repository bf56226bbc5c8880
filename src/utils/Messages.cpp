#include "utils/Messages.h"

#include <atomic>

namespace utils {
namespace {

// Written on the user-interface thread, read by the worker and other threads.
std::atomic<HWND> applicationWindow{nullptr};
std::atomic<UINT> taskbarCreatedMessage{0};

} // namespace

HWND ApplicationWindowHandle() {
    return applicationWindow.load();
}

void SetApplicationWindowHandle(HWND window) {
    applicationWindow.store(window);
}

UINT TaskbarCreatedMessage() {
    return taskbarCreatedMessage.load();
}

void SetTaskbarCreatedMessage(UINT message) {
    taskbarCreatedMessage.store(message);
}

} // namespace utils
