/*
 * Sends the record's text to one service with a fixed id, whichever service is current, and posts
 * the outcome. The languages are those the record already holds.
 */
#include "worker/tasks/TaskWebSearch.h"

#include "languages/Languages.h"
#include "services/ServicesFactory.h"
#include "utils/Messages.h"

namespace windows::tasks {

TaskWebSearch::TaskWebSearch(HWND target, int captureMode) : Task(target), captureMode_(captureMode) {}

void TaskWebSearch::Prepare(services::TranslateData& record) {
    if (captureMode_ == 2) {
        CaptureSelectedText(record.text);
    }
}

void TaskWebSearch::Execute(services::TranslateData& record) {
    services::ITranslateService* search = services::GetServicesFactory().FindService(kWebSearchServiceId);
    // A missing service or an empty text ends the task with nothing posted.
    if (search == nullptr || record.text.empty()) {
        return;
    }
    // Two equal languages would make the translation's short cut hand the text back unsearched.
    if (languages::IsRealLanguage(record.sourceLang) && record.sourceLang == record.translationLang) {
        // Only the target language gives way; the source language is kept for the search.
        record.translationLang = languages::kLanguageAuto;
    }
    const services::ResultCode code = search->Translate(&record);
    if (code != services::ResultCode::Success) {
        record.translation = std::wstring(services::kInfoMarker) + search->GetErrorText(code);
    }
    // Reached on success and failure alike: an error text has taken the translation's place by
    // now.
    PostRecord(utils::UWM_SHOW_WEB_SEARCH_RESULT, record);
}

} // namespace windows::tasks
