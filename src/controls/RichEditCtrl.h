#pragma once
#include <windows.h>

#include <richedit.h>
#include <richole.h>
#include <tom.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/Drawing.h"
#include "controls/SuggestionsListCtrl.h"
#include "spelling/GoogleSpellThread.h"
#include "ui/WindowImpl.h"
#include "utils/ComPtr.h"

namespace controls {

// Posted, without parameters, to the window that owns the field's window (the application window): a web
// search of the selection, from the context menu.
constexpr UINT UWM_WEB_SEARCH_SELECTION = WM_USER + 305; // 1329

// Sent to the field's parent before the field paints; wParam the field's window.
constexpr UINT UWM_EDIT_PAINT = 1144;
// Sent to the field's parent when the user changed the text; wParam the field's window.
constexpr UINT UWM_EDIT_CHANGED = 1145;

// The context menu's commands.
enum RichEditCommand : UINT {
    kRichEditUndo = 3000,
    kRichEditCut = 3001,
    kRichEditCopy = 3002,
    kRichEditPaste = 3003,
    kRichEditSelectAll = 3004,
    kRichEditWebSearch = 3010,
    kRichEditNoSuggestions = 3099,
    kRichEditFirstSuggestion = 3100, // + the suggestion's index
};

// The web-search entry's text for a selection: "Web Search for '%s'" with the selection trimmed of
// white space and cut to 24 characters followed by "..." when longer.
std::wstring WebSearchMenuText(std::wstring_view selection);

// The address to open for the text of a link the control detected, or nothing when it must not be
// opened. Addresses detected without a scheme ("www.example.com") are web addresses and get "http://";
// anything else must be an address utils::IsOpenableUrl accepts (http, https, mailto).
std::optional<std::wstring> LinkAddressToOpen(std::wstring_view linkText);

// Where the word to complete starts in the text from its line's start to the caret: after the
// last delimiter (TAB, space, '"', '(', ')', ',', '.', ';', '{', '}'). None when the text is empty or
// ends with a delimiter: there is no word to complete.
std::optional<size_t> CompletionWordStart(std::wstring_view lineToCaret);

// The translation windows' text field: a rich edit 2.0 control ("RichEdit20W") taken over by
// subclassing, with its own context menu, link opening and change notifications to the parent.
class RichEditCtrl : public ui::WindowImpl {
public:
    // Loads the rich edit library that registers "RichEdit20W"; true when it is loaded. Call it
    // before creating the control.
    static bool LoadLibrary();

    // Subclasses the rich edit window and sets it up: text limit, link notifications, automatic
    // address detection and 3-pixel margins.
    [[nodiscard]] bool Attach(HWND window);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Replaces the characters start..end (0..-1: all) by text; with no text (null) clears the whole
    // field whatever the range. Coloured with the inserted-text colour unless that is DefaultColour;
    // caretToStart puts the caret at 0. False when the control refused the text.
    bool SetText(const wchar_t* text, LONG start = 0, LONG end = -1, bool caretToStart = false);
    std::wstring GetText() const;
    // The text between two character positions; empty when end <= start.
    std::wstring GetTextRange(LONG start, LONG end) const;
    // Colours start..end (0..-1: all text).
    void SetTextColour(COLORREF colour, LONG start = 0, LONG end = -1);
    void SetTextSize(int points);
    int GetTextSize() const;

    // The colour SetText gives the text it puts in; DefaultColour leaves the format alone.
    void SetInsertedTextColour(COLORREF colour) { textColour_ = colour; }

    // Turns live spell checking on or off; false (and off) when the control has no text-object
    // document to check with.
    bool EnableSpellChecking(bool on);
    bool IsSpellCheckingOn() const { return spellingOn_; }
    // Ctrl+Space offers completions of the word before the caret only when this is on.
    void EnableCompletions(bool on) { completionsOn_ = on; }
    bool AreCompletionsOn() const { return completionsOn_; }
    // Looks up completions of the word before the caret and shows them below it; hides the list when
    // there is no word.
    void ShowCompletions();
    void HideCompletions();
    bool AreCompletionsVisible() const;
    // The characters the chosen completion replaces.
    CHARRANGE CompletionRange() const { return completionRange_; }
    SuggestionsListCtrl& CompletionList() { return completionList_; }

    // Shows the results of a check as wavy underlines, until the marks are cleared or replaced.
    void MarkSpelling(std::vector<spelling::SpellResult> results);
    void ClearSpellingMarks();
    const std::vector<spelling::SpellResult>& SpellingMarks() const { return marks_; }

    // The context menu as it would be shown now, with the spelling entries of the mark at
    // spellPosition (a character position; -1 for none) when spelling is on; the caller destroys it.
    HMENU BuildContextMenu(LONG spellPosition = -1);
    // Runs a context-menu command.
    void RunCommand(UINT command);

    void OnFinalMessage(HWND window) override;

private:
    void RestartSpellCheck();
    void OnSpellTimer();
    void OnSpellResults();
    void ChooseSuggestion(size_t index);
    void DrawSpellingMarks(HDC dc) const;
    bool IsSpellRestartKey(WPARAM key) const;
    void ShowContextMenu(LPARAM position);
    void OnLink(const ENLINK& link);
    void NotifyParent(UINT message) const;
    CHARRANGE Selection() const;
    void CopySelection(bool cut);
    // WM_COPY or WM_CUT for a key pressed with the current modifiers, 0 for any other key.
    static UINT ClipboardMessageForKey(WPARAM key);
    // The screen point just below the character at position, clear of the text.
    POINT PointBelow(LONG position) const;
    void OnSuggestionChosen(const wchar_t* text);
    void OnKillFocus(HWND next);

    COLORREF textColour_ = DefaultColour;
    // A character was typed since the last key press.
    bool typing_ = false;

    SuggestionsListCtrl completionList_;
    bool completionsOn_ = false;
    CHARRANGE completionRange_{};

    spelling::GoogleSpellThread checker_;
    utils::ComPtr<ITextDocument> document_;
    bool spellingOn_ = false;
    // False when the text changed while a check was running: its results are stale.
    bool resultsCurrent_ = true;
    std::vector<spelling::SpellResult> marks_;
    // The mark whose suggestions the context menu offers.
    std::optional<spelling::SpellResult> menuMark_;
};

} // namespace controls
