/*
 * Asks the target to open a record, with no capture or translation.
 */
#include "worker/tasks/TaskRenderTranslateData.h"

#include <utility>

#include "utils/Messages.h"

namespace windows::tasks {

TaskRenderTranslateData::TaskRenderTranslateData(HWND target, std::unique_ptr<services::TranslateData> record)
    : Task(target), record_(std::move(record)) {}

void TaskRenderTranslateData::Prepare(services::TranslateData&) {}

void TaskRenderTranslateData::Execute(services::TranslateData& record) {
    // PostRecord copies whichever record is chosen, so record_ can be destroyed with the task.
    PostRecord(utils::UWM_OPEN_IN_MAIN_WINDOW, record_ ? *record_ : record);
}

} // namespace windows::tasks
