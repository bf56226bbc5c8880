/*
 * Copies the record's text untranslated; worked is false when it is empty or the clipboard refuses
 * it.
 */
#include "worker/tasks/TaskCopySelection.h"

#include "capture/SetClipboardText.h"

namespace windows::tasks {

void TaskCopySelection::Execute() {
    reply_.worked = !reply_.record.text.empty() && capture::SetClipboardText(reply_.record.text, ReplyTo());
    PostReply();
}

} // namespace windows::tasks
