#pragma once
#include <string>

#include "worker/tasks/Task.h"

namespace windows::tasks {

// Translates the main window's text with its chosen languages and hands the result back to it.
class TaskTranslateInMainWindow final : public Task {
public:
    TaskTranslateInMainWindow(HWND target, const std::wstring& text, int sourceLang, int translationLang, int flags);
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;

private:
    std::wstring text_;
    int sourceLang_;
    int translationLang_;
    int flags_;
};

} // namespace windows::tasks
