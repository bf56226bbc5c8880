/*
 * Captures into the worker's record, then translates it with the settings' languages and copies
 * the result; an empty selection ends the task before the languages change.
 */
#include "worker/tasks/TaskCopyTranslation.h"

#include "capture/SetClipboardText.h"

namespace windows::tasks {

void TaskCopyTranslation::Prepare(services::TranslateData& record) {
    CaptureSelectedText(record.text);
}

void TaskCopyTranslation::Execute(services::TranslateData& record) {
    if (record.text.empty()) {
        return;
    }
    TakeSettingsLanguages(record);
    if (TranslateAndReport(record)) {
        static_cast<void>(capture::SetClipboardText(record.translation, Target()));
    }
}

} // namespace windows::tasks
