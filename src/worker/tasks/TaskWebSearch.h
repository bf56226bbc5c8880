#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// Searches the web (the service with id 10) for the selection (capture mode 2) or for the text the last task
// captured (capture mode 0).
class TaskWebSearch final : public Task {
public:
    TaskWebSearch(HWND target, int captureMode);
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;

    static constexpr int kWebSearchServiceId = 10;

private:
    int captureMode_;
};

} // namespace windows::tasks
