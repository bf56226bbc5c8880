#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Translates the text (given, or the selection) for the popup, which shows the reply where the request says.
class TaskShowPopupWindow final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
