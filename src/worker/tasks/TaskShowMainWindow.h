#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Captures the selection and translates it, for the main window (which opens with or without a text).
class TaskShowMainWindow final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
