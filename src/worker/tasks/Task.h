#pragma once
#include <windows.h>

#include <string>

#include "services/TranslateData.h"

namespace windows::tasks {

// One request of the user, created on the user-interface thread and run by
// the worker in two phases: Prepare (the selection is captured) and Execute
// (the service is asked, the result posted). The worker owns a task once it
// is handed over and destroys it after Execute. `record` is the worker's own
// translation record, kept from task to task.
class Task {
public:
    // `target` is the window the task reports to (the application window
    // unless the requester says otherwise); not owned.
    explicit Task(HWND target);
    virtual ~Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    virtual void Prepare(services::TranslateData& record) = 0;
    virtual void Execute(services::TranslateData& record) = 0;

    [[nodiscard]] HWND Target() const { return target_; }

protected:
    // The text without white space (as iswspace has it) at either end.
    [[nodiscard]] static std::wstring Trimmed(const std::wstring& text);
    // The selection of the focused program into `text`, trimmed; empty when
    // nothing was selected or the clipboard could not be had.
    static void CaptureSelectedText(std::wstring& text);
    // The current service translates the record; a failure leaves its message
    // in the translation ("<Info> ..."). False when there is no text or no
    // current service that translates.
    static bool TranslateAndReport(services::TranslateData& record);
    // The languages the settings choose for captured text.
    static void TakeSettingsLanguages(services::TranslateData& record);
    // Posts a heap copy of the record, which the receiver owns and frees.
    void PostRecord(UINT message, const services::TranslateData& record, LPARAM lParam = 0) const;

private:
    HWND target_;
};

} // namespace windows::tasks
