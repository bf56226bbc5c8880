#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Captures the selection and puts its translation on the clipboard; a failed
// translation puts its message there.
class TaskCopyTranslation final : public Task {
public:
    using Task::Task;
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;
};

} // namespace windows::tasks
