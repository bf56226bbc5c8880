#pragma once
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/Thread.h"
#include "net/ConnectionSettings.h"

namespace common {

// One misspelling of a checked text.
struct SpellResult {
    int start = -1;                        // character position in the checked text
    int end = -1;                          // one past the last character
    int confidence = 0;                    // 0 when the checker is unsure (the field draws it differently)
    std::vector<std::wstring> suggestions; // in reply order; may be empty
};

// The spell checker of one text field: each check runs on a thread of its own,
// which finds the text's language, sends the text to the spelling host
// (`SpellHost` of the settings) and posts UWM_SPELL_RESULTS to the field when
// it is done, whether it found anything or failed.
//
// CheckText, Results, ClearResults and IsBusy belong to the user-interface
// thread. The check builds its findings on its own thread and hands them over
// under a lock when it ends, so the field never sees a list half built.
class GoogleSpellThread : public Thread {
public:
    GoogleSpellThread() = default;
    // Waits a bounded time for a running check.
    ~GoogleSpellThread() override;

    // Starts checking `text` (not empty, CR LF already turned into CR) for
    // `window`; dropped while a check runs. With no spelling host set nothing is
    // asked and the check ends with no results.
    void CheckText(HWND window, const std::wstring& text);
    [[nodiscard]] bool IsBusy() const { return busy_.load(); }
    // A copy of the findings of the last check.
    [[nodiscard]] std::vector<SpellResult> Results() const;
    void ClearResults();

    // The request for `text` in language `code`: the path with its query, and
    // the XML body as UTF-8 bytes.
    static void BuildSpellRequest(const std::wstring& text, const std::wstring& code, std::wstring& path,
                                  std::string& body);
    // The findings of a reply; a reply that is not XML gives none.
    [[nodiscard]] static std::vector<SpellResult> ParseSpellReply(const std::wstring& reply);

protected:
    void ThreadMain() override;
    void OnThreadExit() override;

private:
    // What a check works with, copied on the user-interface thread when it starts.
    struct Job {
        HWND window = nullptr; // not owned
        std::wstring text;
        std::wstring host;
        net::ConnectionSettings connection;
        std::wstring detectorFolder; // the services folder name of the service with id 1, or empty
        int currentServiceId = 0;    // 0 when there is no current service
    };

    [[nodiscard]] bool SpellRequest(const std::wstring& code, std::wstring& reply) const;
    [[nodiscard]] std::wstring SpellLanguage() const;

    Job job_; // written only while no check runs
    std::atomic<bool> busy_{false};
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<SpellResult> results_; // guarded by lock_
};

} // namespace common
