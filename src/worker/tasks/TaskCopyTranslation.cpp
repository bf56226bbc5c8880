/*
 * Translates, then copies only a success: TranslateAndReport also returns true when the
 * translation holds an error message.
 */
#include "worker/tasks/TaskCopyTranslation.h"

#include "capture/SetClipboardText.h"

namespace windows::tasks {

void TaskCopyTranslation::Execute() {
    if (TranslateAndReport() && !Failed()) {
        static_cast<void>(capture::SetClipboardText(reply_.record.translation, ReplyTo()));
    }
    PostReply();
}

} // namespace windows::tasks
