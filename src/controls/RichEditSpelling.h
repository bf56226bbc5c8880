#pragma once
#include <windows.h>

#include <tom.h>

#include <optional>
#include <string>
#include <vector>

#include "spelling/GoogleSpellThread.h"
#include "utils/ComPtr.h"

namespace controls {

class RichEditCtrl;

// The spelling entries' commands in the field's context menu.
enum RichEditSpellingCommand : UINT {
    kRichEditNoSuggestions = 3099,
    kRichEditFirstSuggestion = 3100, // + the suggestion's index
};

// Live spell checking of a text field: a second after the text last changed its checker looks the text up,
// and the misspellings it finds are drawn as wavy underlines (by hand: the rich edit draws no wavy
// underline) until the text changes again. The context menu offers the suggestions of the mark under the
// cursor.
class RichEditSpelling {
public:
    // Posted to the field when a check ended; the field hands it to OnResults.
    static constexpr UINT kResultsMessage = spelling::UWM_SPELL_RESULTS;

    explicit RichEditSpelling(RichEditCtrl& field) : field_(field) {}
    RichEditSpelling(const RichEditSpelling&) = delete;
    RichEditSpelling& operator=(const RichEditSpelling&) = delete;

    // Turns live spell checking on or off; false (and off) when the control has no text-object
    // document to check with.
    bool Enable(bool on);
    bool IsOn() const { return on_; }
    // A check is on its way to the spelling server.
    bool IsChecking() const { return checker_.IsBusy(); }

    // Shows the results of a check as wavy underlines, until the marks are cleared or replaced. A
    // mark holds while its word stands where it was found: an edit that moves or changes the word
    // (Enter, a paste, a text set in part) ends it, whether or not it starts a check.
    void Mark(std::vector<spelling::SpellResult> results);
    void ClearMarks();
    // The marks that hold now.
    std::vector<spelling::SpellResult> Marks() const;
    // Draws the marks over the text the control painted.
    void DrawMarks() const;

    // The text as it stands (a help text, not the user's) is neither checked nor marked; once it
    // changes, checking goes on as before.
    void LeaveUnchecked();

    // The text changed: while checking is on the marks go and a check is due.
    void OnTextChanged();
    // A key was released in the field: the keys that type or delete change the text.
    void OnKeyUp(WPARAM key);
    // A WM_TIMER of the field; true when it was the checker's.
    bool OnTimer(WPARAM id);
    void OnResults();
    // The field's window is gone: so is the document, and checking is off.
    void OnWindowGone();

    // Appends the entries of the mark at position (a character position; -1 for none), while checking is on,
    // with a separator after them; the mark is remembered for RunMenuCommand until the next call.
    void AppendMenuEntries(HMENU menu, LONG position);
    // Puts the chosen suggestion of the remembered mark in place of its word; any other command does nothing.
    void RunMenuCommand(UINT command);

private:
    void RestartCheck();
    void Check();
    void ChooseSuggestion(size_t index);
    // Whether the mark's word still stands where the check found it.
    bool Holds(size_t mark) const;

    RichEditCtrl& field_;
    spelling::GoogleSpellThread checker_;
    utils::ComPtr<ITextDocument> document_;
    bool on_ = false;
    // False when the text changed while a check was running: its results are stale.
    bool resultsCurrent_ = true;
    std::vector<spelling::SpellResult> marks_;
    // The word under each mark when it was made.
    std::vector<std::wstring> words_;
    // The text LeaveUnchecked was given, while it is unchanged.
    std::optional<std::wstring> unchecked_;
    // The mark whose suggestions the context menu offers, and its word.
    std::optional<spelling::SpellResult> menuMark_;
    std::wstring menuWord_;
};

} // namespace controls
