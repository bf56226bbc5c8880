#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Captures the selection; when there is one, the mouse-mode icons appear.
class TaskShowIcons final : public Task {
public:
    using Task::Task;
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;
};

} // namespace windows::tasks
