#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "net/ConnectionSettings.h"
#include "utils/Thread.h"

namespace spelling {

// Posted to the field when a check ended; the field reads the results (no parameters).
constexpr UINT UWM_SPELL_RESULTS = WM_USER + 115; // 1139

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
// under a lock when it ends, so the field never sees a list half built. What
// the check uses it shares with this object: a checker that goes while its
// check runs lets the check go on to its end with what it uses.
class GoogleSpellThread {
public:
    GoogleSpellThread();
    ~GoogleSpellThread();
    GoogleSpellThread(const GoogleSpellThread&) = delete;
    GoogleSpellThread& operator=(const GoogleSpellThread&) = delete;

    // Starts checking `text` (not empty, CR LF already turned into CR) for
    // `window`; dropped while a check runs. With no spelling host set nothing is
    // asked and the check ends with no results.
    void CheckText(HWND window, const std::wstring& text);
    [[nodiscard]] bool IsBusy() const;
    // A copy of the findings of the last check.
    [[nodiscard]] std::vector<SpellResult> Results() const;
    void ClearResults();

    // The request for `text` in language `code`: the path with its query, and
    // the XML body as UTF-8 bytes.
    static void BuildSpellRequest(const std::wstring& text, const std::wstring& code, std::wstring& path,
                                  std::string& body);
    // The findings of a reply; a reply that is not XML gives none.
    [[nodiscard]] static std::vector<SpellResult> ParseSpellReply(const std::wstring& reply);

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
    // Shared by the checker and its check's thread.
    struct Shared {
        std::atomic<bool> busy{false};
        SRWLOCK lock = SRWLOCK_INIT;
        std::vector<SpellResult> results; // guarded by lock
    };

    static void Check(const Job& job, Shared& shared);
    [[nodiscard]] static bool SpellRequest(const Job& job, const std::wstring& code, std::wstring& reply);
    [[nodiscard]] static std::wstring SpellLanguage(const Job& job);

    std::shared_ptr<Shared> shared_;
    utils::Thread thread_;
};

} // namespace spelling
