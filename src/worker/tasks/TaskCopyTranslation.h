#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Translates the selection and puts the translation on the clipboard.
class TaskCopyTranslation final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
