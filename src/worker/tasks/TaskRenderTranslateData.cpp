#include "worker/tasks/TaskRenderTranslateData.h"

namespace windows::tasks {

void TaskRenderTranslateData::Execute() {
    // The record as it was asked for, its text untrimmed.
    reply_.record = reply_.request.record;
    reply_.worked = true;
    PostReply();
}

} // namespace windows::tasks
