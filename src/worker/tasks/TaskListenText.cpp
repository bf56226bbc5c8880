/*
 * Speaks the text without translating it; with no text, or no current service able to play it, the
 * reply is still posted, its code and worked flag untouched.
 */
#include "worker/tasks/TaskListenText.h"

#include "services/ServicesFactory.h"

namespace windows::tasks {

void TaskListenText::Execute() {
    const services::TranslateData& record = reply_.record;
    services::ITranslateService* service = services::GetServicesFactory().CurrentService();
    if (!record.text.empty() && service != nullptr && service->HasCapability(services::CapabilityPlayText)) {
        reply_.code = service->PlayText(record.text, record.sourceLang);
        reply_.worked = true;
    }
    PostReply();
}

} // namespace windows::tasks
