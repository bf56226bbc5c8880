/*
 * Captures into the worker's record, translates it there and pastes the translation; an empty
 * selection ends the task early.
 */
#include "worker/tasks/TaskReplaceSelection.h"

#include "capture/ReplaceSelection.h"

namespace windows::tasks {

void TaskReplaceSelection::Prepare(services::TranslateData& record) {
    CaptureSelectedText(record.text);
}

void TaskReplaceSelection::Execute(services::TranslateData& record) {
    if (record.text.empty()) {
        return;
    }
    TakeSettingsLanguages(record);
    if (TranslateAndReport(record)) {
        // Local to this one paste, so no snapshot is carried between tasks.
        capture::ClipboardSnapshot snapshot;
        static_cast<void>(capture::ReplaceSelection(snapshot, Target(), record.translation));
    }
}

} // namespace windows::tasks
