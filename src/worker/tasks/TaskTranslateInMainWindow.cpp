/*
 * Takes its text and languages at construction, so Prepare has nothing to capture; Execute writes
 * them into the worker's record, where a later task finds them with the translation.
 */
#include "worker/tasks/TaskTranslateInMainWindow.h"

#include "utils/Messages.h"

namespace windows::tasks {

TaskTranslateInMainWindow::TaskTranslateInMainWindow(HWND target, const std::wstring& text, int sourceLang,
                                                     int translationLang, int flags)
    : Task(target), text_(Trimmed(text)), sourceLang_(sourceLang), translationLang_(translationLang), flags_(flags) {}

void TaskTranslateInMainWindow::Prepare(services::TranslateData&) {}

void TaskTranslateInMainWindow::Execute(services::TranslateData& record) {
    // Text of nothing but white space was trimmed to empty; the record then stays untouched.
    if (text_.empty()) {
        return;
    }
    record.text = text_;
    record.sourceLang = sourceLang_;
    record.translationLang = translationLang_;
    static_cast<void>(TranslateAndReport(record));
    PostRecord(utils::UWM_MAIN_TRANSLATION_RESULT, record, flags_);
}

} // namespace windows::tasks
