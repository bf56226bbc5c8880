#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Captures the selection and shows it, translated, in the main window; the main
// window is shown even when nothing was selected.
class TaskShowMainWindow final : public Task {
public:
    using Task::Task;
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;
};

} // namespace windows::tasks
