#pragma once
#include <string>

#include "worker/tasks/Task.h"

namespace windows::tasks {

// Translates the main window's translation back, in a record of its own, and hands the result to the main
// window while it waits.
class TaskBackTranslation final : public Task {
public:
    TaskBackTranslation(HWND target, const std::wstring& text, int sourceLang, int translationLang);
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;

private:
    std::wstring text_;
    int sourceLang_;
    int translationLang_;
};

} // namespace windows::tasks
