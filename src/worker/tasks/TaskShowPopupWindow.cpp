/*
 * Translates in the long phase, then replies on success and failure alike.
 */
#include "worker/tasks/TaskShowPopupWindow.h"

namespace windows::tasks {

void TaskShowPopupWindow::Execute() {
    static_cast<void>(TranslateAndReport());
    PostReply();
}

} // namespace windows::tasks
