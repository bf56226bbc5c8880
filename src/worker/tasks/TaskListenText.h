#pragma once
#include <string>

#include "worker/tasks/Task.h"

namespace windows::tasks {

// Has the current service speak a text: the record's (mode 0), the one given (mode 1) or the selection (mode 2).
class TaskListenText final : public Task {
public:
    TaskListenText(HWND target, int mode, std::wstring text, int language);
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;

private:
    int mode_;
    std::wstring text_;
    int language_;
};

} // namespace windows::tasks
