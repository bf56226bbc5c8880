#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Captures the selection and pastes its translation over it, leaving the
// clipboard as the user had it.
class TaskReplaceSelection final : public Task {
public:
    using Task::Task;
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;
};

} // namespace windows::tasks
