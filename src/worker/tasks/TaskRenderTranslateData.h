#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Hands the given record back, in turn with the other requests, for the main window to open.
class TaskRenderTranslateData final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
