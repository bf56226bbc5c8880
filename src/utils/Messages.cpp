#include "utils/Messages.h"

#include <atomic>

namespace utils {
namespace {

// Written on the user-interface thread, read by other threads.
std::atomic<UINT> taskbarCreatedMessage{0};

} // namespace

UINT TaskbarCreatedMessage() {
    return taskbarCreatedMessage.load();
}

void SetTaskbarCreatedMessage(UINT message) {
    taskbarCreatedMessage.store(message);
}

} // namespace utils
