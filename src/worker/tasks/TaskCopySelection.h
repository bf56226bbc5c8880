#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Captures the selection and puts it on the clipboard as it is.
class TaskCopySelection final : public Task {
public:
    using Task::Task;
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;
};

} // namespace windows::tasks
