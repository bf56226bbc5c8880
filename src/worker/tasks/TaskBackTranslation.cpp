#include "worker/tasks/TaskBackTranslation.h"

#include "utils/Messages.h"

namespace windows::tasks {

TaskBackTranslation::TaskBackTranslation(HWND target, const std::wstring& text, int sourceLang, int translationLang)
    : Task(target), text_(Trimmed(text)), sourceLang_(sourceLang), translationLang_(translationLang) {}

void TaskBackTranslation::Prepare(services::TranslateData&) {}

void TaskBackTranslation::Execute(services::TranslateData&) {
    if (text_.empty()) {
        return;
    }
    services::TranslateData local;
    local.text = text_;
    local.sourceLang = sourceLang_;
    local.translationLang = translationLang_;
    static_cast<void>(TranslateAndReport(local));
    // Sent, not posted: the record lives only until the main window has read it.
    SendMessageW(Target(), utils::UWM_BACK_TRANSLATION_RESULT, reinterpret_cast<WPARAM>(&local), 0);
}

} // namespace windows::tasks
