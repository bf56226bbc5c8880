#pragma once
#include "worker/tasks/Task.h"

namespace windows::tasks {

// What UWM_SHOW_POPUP_RESULT carries: the translation and where the popup goes. Heap-allocated; the receiver
// frees it.
struct PopupResult {
    services::TranslateData record;
    int placement = 0; // 0 the popup's default position, 1 the cursor, 2 the point below
    int x = 0;
    int y = 0;
};

// Translates the selection (capture mode 2) or the record as the last task left it (any other mode, for a
// translation with another service) and has the popup show it.
class TaskShowPopupWindow final : public Task {
public:
    TaskShowPopupWindow(HWND target, int captureMode, int placement, int x, int y);
    void Prepare(services::TranslateData& record) override;
    void Execute(services::TranslateData& record) override;

private:
    int captureMode_;
    int placement_;
    int x_;
    int y_;
};

} // namespace windows::tasks
