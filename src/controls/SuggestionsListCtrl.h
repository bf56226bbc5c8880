#pragma once
#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/Thread.h"
#include "net/ConnectionSettings.h"
#include "ui/WindowImpl.h"

namespace controls {

// A window of the program's class "ListBox", which extends the system list box.
class ListBox : public ui::WindowImpl {
public:
    // A child of `parent` with the given LBS_ and WS_ styles.
    [[nodiscard]] bool CreateList(HWND parent, DWORD style, int id);
};

// The list of the completion popup. It never takes the focus; Enter and a double
// click ask the popup to commit the selection, Escape hides the popup.
class ListBoxSuggestions : public ListBox {
public:
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;
};

// The drop-down list of word completions of one text field (its owner). Each
// lookup runs on a thread of its own; answers are cached per word for the life
// of the control.
//
// ShowSuggestions and CommitSuggestion belong to the user-interface thread. The
// lookup thread fills the list and shows the popup through messages, which the
// user-interface thread processes.
class SuggestionsListCtrl : public ui::WindowImpl, public common::Thread {
public:
    explicit SuggestionsListCtrl(HWND owner = nullptr) : owner_(owner) {}
    ~SuggestionsListCtrl() override;

    // The popup window (the thread's handle is Thread::Handle).
    using ui::WindowImpl::Handle;

    void SetOwner(HWND owner) { owner_ = owner; }

    // Looks `word` up and shows the answer with the popup's top-left corner at
    // `point` (screen coordinates, kept inside the monitor's work area). Dropped
    // while a lookup runs.
    void ShowSuggestions(POINT point, const std::wstring& word);
    // Sends UWM_SUGGESTION_CHOSEN with the selected text to the owner when the
    // popup is shown and the list has a selection.
    void CommitSuggestion();
    // Set by ShowSuggestions; the owner clears it when it hides the popup, so
    // that a lookup finishing later shows nothing.
    void SetRequested(bool requested) { requested_.store(requested); }
    [[nodiscard]] bool IsRequested() const { return requested_.load(); }

    // From ShowSuggestions starting a lookup until the lookup's thread ends.
    [[nodiscard]] bool IsBusy() const { return busy_.load(); }
    [[nodiscard]] HWND ListHandle() const { return list_.Handle(); }

    // The cached answer for `word`, else the service's (empty answers are not
    // cached); none when there is nothing to suggest. Runs on the lookup thread.
    std::optional<std::vector<std::wstring>> LookupSuggestions(const std::wstring& word);
    // The suggestions of a reply of the form [query, [suggestion, ...]].
    [[nodiscard]] static std::vector<std::wstring> ParseSuggestions(const std::wstring& reply);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

protected:
    void ThreadMain() override;
    void OnThreadExit() override;

private:
    // What a lookup works with, copied on the user-interface thread when it starts.
    struct Job {
        std::wstring word;
        std::wstring host;
        std::wstring languageCode;
        net::ConnectionSettings connection;
    };

    [[nodiscard]] bool CreatePopup();
    [[nodiscard]] std::optional<std::vector<std::wstring>> RequestSuggestions(const std::wstring& word) const;
    // Waits for a running lookup while serving the messages it sends to this thread.
    void WaitForLookup();

    HWND owner_ = nullptr; // not owned
    ListBoxSuggestions list_;
    std::unordered_map<std::wstring, std::vector<std::wstring>> cache_{17};
    Job job_; // written only while no lookup runs
    POINT position_{};
    std::atomic<bool> requested_{false};
    // Set before the thread starts: the thread's own running flag comes later,
    // and a second lookup must not start in between.
    std::atomic<bool> busy_{false};
};

} // namespace controls
