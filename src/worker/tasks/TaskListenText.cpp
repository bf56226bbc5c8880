/*
 * Settles the text in Prepare according to the mode and speaks it in Execute, so the two phases
 * meet in text_ and the worker's record is read but not written.
 */
#include "worker/tasks/TaskListenText.h"

#include <utility>

#include "services/ServicesFactory.h"
#include "utils/Messages.h"

namespace windows::tasks {

TaskListenText::TaskListenText(HWND target, int mode, std::wstring text, int language)
    : Task(target), mode_(mode), text_(std::move(text)), language_(language) {}

void TaskListenText::Prepare(services::TranslateData& record) {
    if (mode_ == 0) {
        text_ = record.text;
    } else if (mode_ == 1) {
        text_ = Trimmed(text_);
    } else if (mode_ == 2) {
        CaptureSelectedText(text_);
    }
}

void TaskListenText::Execute(services::TranslateData&) {
    services::ITranslateService* service = services::GetServicesFactory().CurrentService();
    // Without a text or a service able to play it, no result message is posted, so the target
    // cannot count on one.
    if (text_.empty() || service == nullptr || !service->HasCapability(services::CapabilityPlayText)) {
        return;
    }
    const services::ResultCode code = service->PlayText(text_, language_);
    PostMessageW(Target(), utils::UWM_LISTEN_RESULT, static_cast<WPARAM>(code), 0);
}

} // namespace windows::tasks
