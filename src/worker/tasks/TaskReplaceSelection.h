#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Translates the selection and pastes the translation over it; the clipboard comes back as it was.
class TaskReplaceSelection final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
