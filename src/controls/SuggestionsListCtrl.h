#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/ConnectionSettings.h"
#include "ui/WindowImpl.h"
#include "utils/Thread.h"

namespace controls {

// Sent, without parameters, to the completion list's popup (commit the selection) and to the text field, which
// reads the chosen text from its list. Outside the WM_USER range, which the rich edit class uses for its own.
constexpr UINT UWM_SUGGESTION_CHOSEN = WM_APP + 0x20; // 32800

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
// lookup asks the service on a thread of its own, which only fetches: it posts
// the words to the popup, and the user-interface thread fills the list and
// shows it. Answers are cached per word for the life of the control.
//
// Everything here belongs to the user-interface thread. A lookup that has not
// ended when the control goes ends on its own, with what it holds.
class SuggestionsListCtrl : public ui::WindowImpl {
public:
    explicit SuggestionsListCtrl(HWND owner = nullptr);
    ~SuggestionsListCtrl() override;

    void SetOwner(HWND owner) { owner_ = owner; }

    // Looks `word` up and shows the answer with the popup's top-left corner at
    // `point` (screen coordinates, kept inside the monitor's work area). Dropped
    // while a lookup runs.
    void ShowSuggestions(POINT point, const std::wstring& word);
    // Sends UWM_SUGGESTION_CHOSEN with the selected text to the owner when the
    // popup is shown and the list has a selection.
    void CommitSuggestion();
    // The text of the last suggestion committed.
    [[nodiscard]] const std::wstring& ChosenText() const { return chosen_; }
    // Set by ShowSuggestions; the owner clears it when it hides the popup, so
    // that a lookup finishing later shows nothing.
    void SetRequested(bool requested) { requested_.store(requested); }
    [[nodiscard]] bool IsRequested() const { return requested_.load(); }

    // From ShowSuggestions starting a lookup until its answer is handled here.
    [[nodiscard]] bool IsBusy() const { return busy_->load(); }
    [[nodiscard]] HWND ListHandle() const { return list_.Handle(); }

    // The suggestions of a reply of the form [query, [suggestion, ...]].
    [[nodiscard]] static std::vector<std::wstring> ParseSuggestions(const std::wstring& reply);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

private:
    // What a lookup works with, copied on the user-interface thread when it starts.
    struct Job {
        std::wstring word;
        std::wstring host;
        std::wstring languageCode;
        net::ConnectionSettings connection;
    };
    // What a lookup posts back: the word and what the service suggests for it (none on a failure).
    struct Answer {
        std::wstring word;
        std::optional<std::vector<std::wstring>> found;
    };

    [[nodiscard]] bool CreatePopup();
    [[nodiscard]] static std::optional<std::vector<std::wstring>> RequestSuggestions(const Job& job);
    void OnAnswer(WPARAM token);
    // Fills the list and shows the popup where ShowSuggestions put it.
    void ShowWords(const std::vector<std::wstring>& words);

    HWND owner_ = nullptr; // not owned
    std::wstring chosen_;
    ListBoxSuggestions list_;
    std::unordered_map<std::wstring, std::vector<std::wstring>> cache_{17};
    POINT position_{};
    std::atomic<bool> requested_{false};
    // Shared with the lookup, which clears it when its answer cannot be delivered.
    std::shared_ptr<std::atomic<bool>> busy_;
    utils::Thread lookup_;
};

} // namespace controls
