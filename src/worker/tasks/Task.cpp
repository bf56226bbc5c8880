/*
 * Holds what the tasks have in common, built around one reply that is filled in step by step. The
 * constructor copies the request into it, Prepare adds the selection when asked, and a derived
 * Execute may call TranslateAndReport before PostReply sends the result.
 */
#include "worker/tasks/Task.h"

#include <cwctype>
#include <memory>

#include "capture/CaptureSelection.h"
#include "services/ServiceFallback.h"
#include "services/ServicesFactory.h"
#include "services/SettingsCopy.h"
#include "utils/PostedObject.h"
#include "utils/WindowHelpers.h"

namespace windows::tasks {

// Text is kept only when the request gives it. Otherwise it is cleared, so a capture that fails
// leaves an empty text, not an old one to be translated.
Task::Task(const worker::Request& request, HWND replyTo) : replyTo_(replyTo) {
    reply_.request = request;
    reply_.record = request.record;
    if (request.source == worker::TextSource::Given) {
        reply_.record.text = Trimmed(request.record.text);
    } else {
        reply_.record.text.clear();
    }
}

// For "  ab c" and a newline, begin stops at 2 and end at 6, which gives "ab c". Text of white
// space alone brings begin up to end and gives an empty string.
std::wstring Task::Trimmed(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(text[begin])) {
        ++begin;
    }
    while (end > begin && std::iswspace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

void Task::Prepare() {
    if (reply_.request.source != worker::TextSource::Selection) {
        return;
    }
    capture::ClipboardSnapshot snapshot;
    std::wstring text;
    if (capture::CaptureSelection(snapshot, utils::FocusedWindow(), text)) {
        reply_.record.text = Trimmed(text);
    }
}

bool Task::TranslateAndReport() {
    services::TranslateData& record = reply_.record;
    if (record.text.empty()) {
        return false;
    }
    services::ITranslateService* service = services::GetServicesFactory().CurrentService();
    if (service == nullptr || !service->HasCapability(services::CapabilityTranslate)) {
        return false;
    }
    record.fallback = false;
    // Copied before the service writes into the record, so each fallback starts from what was
    // asked.
    const services::TranslateData asked = record;
    reply_.code = service->Translate(&record);
    if (reply_.code != services::ResultCode::Success) {
        // Taken before any other service works: the message is the current service's, whatever they answer.
        const std::wstring message = service->GetErrorText(reply_.code);
        if (!TranslateElsewhere(*service, asked)) {
            record.translation = std::wstring(services::kInfoMarker) + message;
        }
    }
    // Set after a failure too: true means a translation was tried, and Failed tells how it went.
    reply_.worked = true;
    return true;
}

// Relies on the code TranslateAndReport has just stored, and changes the reply only on success, so
// the caller can still put the first service's message in it.
bool Task::TranslateElsewhere(const services::ITranslateService& failed, const services::TranslateData& asked) {
    if (!services::IsConnectionFailure(reply_.code)) {
        return false;
    }
    // A fallback may send the text online when the user chose a service on this computer: the setting decides.
    const services::SettingsCopy settings = services::GetSettingsCopy();
    if (!settings.fallbackToOtherServices) {
        return false;
    }
    for (services::ITranslateService* other :
         services::FallbackServices(services::GetServicesFactory(), settings.disabledServices, &failed,
                                    asked.sourceLang, asked.translationLang)) {
        // A fresh copy for each service, so nothing a failed attempt wrote reaches the next.
        services::TranslateData attempt = asked;
        if (other->Translate(&attempt) == services::ResultCode::Success) {
            attempt.fallback = true;
            reply_.record = std::move(attempt);
            reply_.code = services::ResultCode::Success;
            return true;
        }
    }
    return false;
}

// Sends a copy, since the worker deletes the task after Execute, perhaps before the window reads
// the message.
void Task::PostReply() {
    if (replyTo_ != nullptr) {
        static_cast<void>(
            utils::PostOwned(replyTo_, worker::UWM_REQUEST_DONE, std::make_unique<worker::Reply>(reply_)));
    }
}

} // namespace windows::tasks
