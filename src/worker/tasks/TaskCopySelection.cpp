/*
 * The text passes from Prepare to Execute in the worker's record, whose languages and translation
 * stay as they were.
 */
#include "worker/tasks/TaskCopySelection.h"

#include "capture/SetClipboardText.h"

namespace windows::tasks {

void TaskCopySelection::Prepare(services::TranslateData& record) {
    CaptureSelectedText(record.text);
}

void TaskCopySelection::Execute(services::TranslateData& record) {
    static_cast<void>(capture::SetClipboardText(record.text, Target()));
}

} // namespace windows::tasks
