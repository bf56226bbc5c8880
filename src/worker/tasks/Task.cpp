/*
 * Holds the steps that tasks share: capturing the selection, translating a record and posting the
 * result to the target window.
 */
#include "worker/tasks/Task.h"

#include <cwctype>
#include <memory>

#include "capture/CaptureSelection.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "utils/WindowHelpers.h"

namespace windows::tasks {

Task::Task(HWND target) : target_(target) {}

std::wstring Task::Trimmed(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    // Text of nothing but white space moves begin up to end and gives an empty string.
    while (begin < end && std::iswspace(text[begin])) {
        ++begin;
    }
    while (end > begin && std::iswspace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

void Task::CaptureSelectedText(std::wstring& text) {
    capture::ClipboardSnapshot snapshot;
    if (capture::CaptureSelection(snapshot, utils::FocusedWindow(), text)) {
        text = Trimmed(text);
    }
}

bool Task::TranslateAndReport(services::TranslateData& record) {
    if (record.text.empty()) {
        return false;
    }
    services::ITranslateService* service = services::GetServicesFactory().CurrentService();
    if (service == nullptr || !service->HasCapability(services::CapabilityTranslate)) {
        return false;
    }
    const services::ResultCode code = service->Translate(&record);
    // A failed translation still returns true, with the marked error text in place of the
    // translation. False means that nothing was tried: the text was empty, or no current service
    // can translate.
    if (code != services::ResultCode::Success) {
        record.translation = std::wstring(services::kInfoMarker) + service->GetErrorText(code);
    }
    return true;
}

void Task::TakeSettingsLanguages(services::TranslateData& record) {
    const settings::Settings& settings = settings::GetSettings();
    record.sourceLang = settings.languageFrom;
    record.translationLang = settings.languageTo;
}

void Task::PostRecord(UINT message, const services::TranslateData& record, LPARAM lParam) const {
    // The message outlives this call, so it carries its own copy. Once posted, the copy belongs to
    // the receiver, which must free it; if the post fails it is freed here.
    auto copy = std::make_unique<services::TranslateData>(record);
    if (PostMessageW(target_, message, reinterpret_cast<WPARAM>(copy.get()), lParam)) {
        static_cast<void>(copy.release());
    }
}

} // namespace windows::tasks
