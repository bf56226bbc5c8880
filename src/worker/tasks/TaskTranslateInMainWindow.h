#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Translates the main window's text with its chosen languages.
class TaskTranslateInMainWindow final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
