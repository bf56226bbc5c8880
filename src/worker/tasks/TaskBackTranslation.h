#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Translates the main window's translation back into the source language.
class TaskBackTranslation final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
