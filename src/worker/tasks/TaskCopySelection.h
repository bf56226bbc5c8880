#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Puts the given text on the clipboard.
class TaskCopySelection final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
