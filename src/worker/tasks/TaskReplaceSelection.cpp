/*
 * Translates, then pastes only a success; the Failed test keeps an error message from being pasted
 * over the user's text.
 */
#include "worker/tasks/TaskReplaceSelection.h"

#include "capture/ReplaceSelection.h"

namespace windows::tasks {

void TaskReplaceSelection::Execute() {
    if (TranslateAndReport() && !Failed()) {
        capture::ClipboardSnapshot snapshot;
        static_cast<void>(capture::ReplaceSelection(snapshot, ReplyTo(), reply_.record.translation));
    }
    PostReply();
}

} // namespace windows::tasks
