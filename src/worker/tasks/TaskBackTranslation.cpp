/*
 * Translates the record's text and posts the reply, whatever came of it.
 */
#include "worker/tasks/TaskBackTranslation.h"

namespace windows::tasks {

void TaskBackTranslation::Execute() {
    static_cast<void>(TranslateAndReport());
    PostReply();
}

} // namespace windows::tasks
