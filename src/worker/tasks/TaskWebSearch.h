#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Searches the web for the text (given, or the selection) with the web-search service, for the popup.
class TaskWebSearch final : public Task {
public:
    using Task::Task;
    void Execute() override;

    static constexpr int kWebSearchServiceId = 10;
};

} // namespace windows::tasks
