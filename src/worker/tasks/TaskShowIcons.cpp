/*
 * Leaves the captured text in the worker's record for a later task; the message only signals that
 * there is one.
 */
#include "worker/tasks/TaskShowIcons.h"

#include "utils/Messages.h"

namespace windows::tasks {

void TaskShowIcons::Prepare(services::TranslateData& record) {
    CaptureSelectedText(record.text);
}

void TaskShowIcons::Execute(services::TranslateData& record) {
    if (!record.text.empty()) {
        PostMessageW(Target(), utils::UWM_SHOW_ICONS, 0, 0);
    }
}

} // namespace windows::tasks
