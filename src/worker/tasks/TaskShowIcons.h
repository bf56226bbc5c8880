#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Captures the selection; the reply carries it to the window that shows the mouse-mode icons.
class TaskShowIcons final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
