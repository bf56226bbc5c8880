/*
 * Translates only when the capture found text but posts a copy of the record either way, so each
 * Execute ends in one post.
 */
#include "worker/tasks/TaskShowMainWindow.h"

#include "utils/Messages.h"

namespace windows::tasks {

void TaskShowMainWindow::Prepare(services::TranslateData& record) {
    CaptureSelectedText(record.text);
}

void TaskShowMainWindow::Execute(services::TranslateData& record) {
    if (!record.text.empty()) {
        TakeSettingsLanguages(record);
        static_cast<void>(TranslateAndReport(record));
    }
    PostRecord(utils::UWM_SHOW_IN_MAIN_WINDOW, record);
}

} // namespace windows::tasks
