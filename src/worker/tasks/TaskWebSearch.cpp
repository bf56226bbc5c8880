/*
 * Sends the text to one service found by a fixed id, whichever service is current, and tries no
 * other when it fails.
 */
#include "worker/tasks/TaskWebSearch.h"

#include "languages/Languages.h"
#include "services/ServicesFactory.h"

namespace windows::tasks {

void TaskWebSearch::Execute() {
    services::TranslateData& record = reply_.record;
    services::ITranslateService* search = services::GetServicesFactory().FindService(kWebSearchServiceId);
    if (search != nullptr && !record.text.empty()) {
        // Two equal languages would make the translation's short cut hand the text back unsearched.
        if (languages::IsRealLanguage(record.sourceLang) && record.sourceLang == record.translationLang) {
            record.translationLang = languages::kLanguageAuto;
        }
        // The result is written into the reply's record; on failure the marked message replaces
        // the translation, and worked is set either way because a search was made.
        reply_.code = search->Translate(&record);
        if (reply_.code != services::ResultCode::Success) {
            record.translation = std::wstring(services::kInfoMarker) + search->GetErrorText(reply_.code);
        }
        reply_.worked = true;
    }
    PostReply();
}

} // namespace windows::tasks
