/*
 * Does no work beyond Prepare's: worked tells whether there is text.
 */
#include "worker/tasks/TaskShowIcons.h"

namespace windows::tasks {

void TaskShowIcons::Execute() {
    reply_.worked = !reply_.record.text.empty();
    PostReply();
}

} // namespace windows::tasks
