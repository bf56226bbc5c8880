#pragma once
#include <windows.h>

#include <string>

#include "worker/Request.h"

namespace windows::tasks {

// One request of a window, run by the worker in two phases: Prepare (the
// selection is captured, when the request asks for it) and Execute (the work,
// then the reply posted to the window that asked). The worker owns a task
// once it is handed over and destroys it after Execute.
class Task {
public:
    // `replyTo` hears the reply (none when null); not owned.
    Task(const worker::Request& request, HWND replyTo);
    virtual ~Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Captures the selection into the reply's record for a request that asks for it.
    virtual void Prepare();
    virtual void Execute() = 0;

    [[nodiscard]] HWND ReplyTo() const { return replyTo_; }

protected:
    // The text without white space (as iswspace has it) at either end.
    [[nodiscard]] static std::wstring Trimmed(const std::wstring& text);
    // The current service translates the reply's record. When it cannot be
    // reached, the other enabled services that take the languages are tried
    // in the settings' order (unless the settings say not to), and the first
    // translation is the record, marked as a fallback. A failure leaves the
    // current service's message in the translation ("<Info> ...") and its code
    // in the reply. False when there is no text or no current service that translates.
    bool TranslateAndReport();
    // Whether the reply's code is a translation that failed: Execute then leaves the user's text alone.
    [[nodiscard]] bool Failed() const { return reply_.code != services::ResultCode::Success; }
    // Posts the reply to the window that asked.
    void PostReply();

    worker::Reply reply_;

private:
    // The translation of `asked` by another service in place of `failed`; false when none answered.
    bool TranslateElsewhere(const services::ITranslateService& failed, const services::TranslateData& asked);

    HWND replyTo_;
};

} // namespace windows::tasks
