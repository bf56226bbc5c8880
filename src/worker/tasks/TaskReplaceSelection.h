#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Translates the selection and pastes the translation over it; the clipboard comes back as it was. A failure
// leaves the selection alone; its message goes back in the reply.
class TaskReplaceSelection final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
