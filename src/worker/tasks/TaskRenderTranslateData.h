#pragma once
#include <memory>

#include "worker/tasks/Task.h"

namespace windows::tasks {

// Opens a record in the main window: the one given (a history entry's copy) or, without one, the record the
// last task left.
class TaskRenderTranslateData final : public Task {
public:
    TaskRenderTranslateData(HWND target, std::unique_ptr<services::TranslateData> record = nullptr);
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;

private:
    std::unique_ptr<services::TranslateData> record_;
};

} // namespace windows::tasks
