/*
 * Posts the reply even when there was no text to translate.
 */
#include "worker/tasks/TaskShowMainWindow.h"

namespace windows::tasks {

void TaskShowMainWindow::Execute() {
    static_cast<void>(TranslateAndReport());
    PostReply();
}

} // namespace windows::tasks
