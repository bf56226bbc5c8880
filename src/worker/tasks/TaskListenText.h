#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Has the current service speak the text (given, or the selection) in the record's source language.
class TaskListenText final : public Task {
public:
    using Task::Task;
    void Execute() override;
};

} // namespace windows::tasks
