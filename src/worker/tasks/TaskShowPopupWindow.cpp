/*
 * Translates the record and posts the result with the popup's placement. Only capture mode 2
 * refreshes text and languages; otherwise those already in the record are used again.
 */
#include "worker/tasks/TaskShowPopupWindow.h"

#include <memory>

#include "utils/Messages.h"

namespace windows::tasks {

TaskShowPopupWindow::TaskShowPopupWindow(HWND target, int captureMode, int placement, int x, int y)
    : Task(target), captureMode_(captureMode), placement_(placement), x_(x), y_(y) {}

void TaskShowPopupWindow::Prepare(services::TranslateData& record) {
    if (captureMode_ == 2) {
        CaptureSelectedText(record.text);
        TakeSettingsLanguages(record);
    }
}

void TaskShowPopupWindow::Execute(services::TranslateData& record) {
    if (!TranslateAndReport(record)) {
        return;
    }
    auto result = std::make_unique<PopupResult>();
    result->record = record;
    result->placement = placement_;
    result->x = x_;
    result->y = y_;
    // Ownership passes to the receiver only when the post succeeds; after a failed one the
    // unique_ptr still frees the result.
    if (PostMessageW(Target(), utils::UWM_SHOW_POPUP_RESULT, reinterpret_cast<WPARAM>(result.get()), 0)) {
        static_cast<void>(result.release());
    }
}

} // namespace windows::tasks
