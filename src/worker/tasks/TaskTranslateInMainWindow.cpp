/*
 * Leaves the outcome to the reply, which is posted in each case.
 */
#include "worker/tasks/TaskTranslateInMainWindow.h"

namespace windows::tasks {

void TaskTranslateInMainWindow::Execute() {
    static_cast<void>(TranslateAndReport());
    PostReply();
}

} // namespace windows::tasks
