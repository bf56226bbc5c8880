#pragma once
#include <windows.h>

#include <richedit.h>

#include <optional>
#include <string_view>

#include "controls/SuggestionsListCtrl.h"

namespace controls {

class RichEditCtrl;

// Where the word to complete starts in the text from its line's start to the caret: after the
// last delimiter (TAB, space, '"', '(', ')', ',', '.', ';', '{', '}'). None when the text is empty or
// ends with a delimiter: there is no word to complete.
std::optional<size_t> CompletionWordStart(std::wstring_view lineToCaret);

// Word completion in a text field: Ctrl+Space looks up completions of the word before the caret and shows
// them in a list below it; the paging keys move in the list, Enter (or a click in the list) puts the chosen
// word in place of the word, and typing looks the longer word up again. A click, a scroll, a new size or the
// focus going elsewhere hides the list.
class RichEditCompletion {
public:
    explicit RichEditCompletion(RichEditCtrl& field) : field_(field) {}
    RichEditCompletion(const RichEditCompletion&) = delete;
    RichEditCompletion& operator=(const RichEditCompletion&) = delete;

    // Makes the field's window the list's owner, which gets its choice.
    void SetUp();

    // Ctrl+Space offers completions only when this is on.
    void Enable(bool on) { on_ = on; }
    bool IsOn() const { return on_; }
    // Looks up completions of the word before the caret and shows them below it; hides the list when
    // there is no word.
    void Show();
    void Hide();
    bool IsVisible() const;
    // The characters the chosen completion replaces.
    CHARRANGE Range() const { return range_; }
    SuggestionsListCtrl& List() { return list_; }

    // A key pressed in the field; true when the shown list took it (Enter, the paging keys).
    bool OnKeyDown(WPARAM key, LPARAM lParam);
    // A character typed in the field; true when it belongs to the completion (Ctrl+Space, or Escape
    // while the list shows) and must not reach the text.
    bool OnChar(WPARAM ch);
    // A key released in the field; while the list shows it looks the word up again after typing, and the
    // answer is true: the text is not done changing until a word is chosen.
    bool OnKeyUp(bool typed);
    // The field lost the focus to next: the list hides, unless the click that took the focus is in it.
    void OnKillFocus(HWND next);
    // UWM_SUGGESTION_CHOSEN from the list: the chosen word replaces the word.
    void OnChosen();
    // Whether a message of the field hides the list: a click, a scroll or a new size, which move the text or
    // the caret away from the word.
    static bool IsHiddenBy(UINT message);

private:
    RichEditCtrl& field_;
    SuggestionsListCtrl list_;
    bool on_ = false;
    CHARRANGE range_{};
};

} // namespace controls
