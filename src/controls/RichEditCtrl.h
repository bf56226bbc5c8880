#pragma once
#include <windows.h>

#include <richedit.h>

#include <string>

#include "controls/Drawing.h"
#include "controls/RichEditClipboard.h"
#include "controls/RichEditCompletion.h"
#include "controls/RichEditContextMenu.h"
#include "controls/RichEditLinks.h"
#include "controls/RichEditSpelling.h"
#include "ui/WindowImpl.h"

namespace controls {

// Sent to the field's parent before the field paints; wParam the field's window.
constexpr UINT UWM_EDIT_PAINT = 1144;
// Sent to the field's parent when the user changed the text; wParam the field's window.
constexpr UINT UWM_EDIT_CHANGED = 1145;
// Sent to the parent of a field that takes pictures when a paste finds a picture and no text on the
// clipboard; wParam the field's window.
constexpr UINT UWM_EDIT_PASTE_PICTURE = 1146;

// The translation windows' text field: a rich edit 2.0 control ("RichEdit20W") taken over by
// subclassing. It edits the text and tells its parent of changes; its parts do the rest: the clipboard,
// links, spelling, completion and the context menu, each with the messages that are its own.
class RichEditCtrl : public ui::WindowImpl {
public:
    RichEditCtrl();

    // Loads the rich edit library that registers "RichEdit20W"; true when it is loaded. Call it
    // before creating the control.
    static bool LoadLibrary();

    // Subclasses the rich edit window and sets it up: text limit, link notifications, automatic
    // address detection and 3-pixel margins.
    [[nodiscard]] bool Attach(HWND window);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;
    void OnFinalMessage(HWND window) override;

    // Replaces the characters start..end (0..-1: all) by text; with no text (null) clears the whole
    // field whatever the range. Coloured with the inserted-text colour unless that is DefaultColour;
    // caretToStart puts the caret at 0. False when the control refused the text.
    bool SetText(const wchar_t* text, LONG start = 0, LONG end = -1, bool caretToStart = false);
    std::wstring GetText() const;
    // The text between two character positions; empty when end <= start.
    std::wstring GetTextRange(LONG start, LONG end) const;
    CHARRANGE Selection() const;
    // Colours start..end (0..-1: all text).
    void SetTextColour(COLORREF colour, LONG start = 0, LONG end = -1);
    void SetTextSize(int points);
    int GetTextSize() const;
    // The face of the default format, which the field's text is shown in.
    std::wstring GetFaceName() const;
    // Shows the characters of start..end (0..-1: all) that the field's face lacks in a face that has
    // them, and the others in the field's face again: Wine's rich edit links no fonts, so Chinese
    // in Tahoma would show boxes. SetText, a font set and the user's typing do it themselves.
    void FitFaces(LONG start = 0, LONG end = -1);
    // The colour SetText gives the text it puts in; DefaultColour leaves the format alone.
    void SetInsertedTextColour(COLORREF colour) { textColour_ = colour; }

    // The screen point just below the character at position, clear of the text.
    POINT PointBelow(LONG position) const;
    // Sends message to the parent, with the field's window.
    void NotifyParent(UINT message) const;
    // Whether Ctrl is down with the key message being handled.
    static bool IsControlDown();

    // A paste of a picture alone is handed to the parent (UWM_EDIT_PASTE_PICTURE), which reads its text.
    void TakePictures(bool take) { takesPictures_ = take; }
    // Whether a paste now would hand a picture to the parent.
    [[nodiscard]] bool PastesPicture() const;

    RichEditSpelling& Spelling() { return spelling_; }
    RichEditCompletion& Completion() { return completion_; }
    RichEditContextMenu& ContextMenu() { return contextMenu_; }

private:
    COLORREF textColour_ = DefaultColour;
    // A character was typed since the last key press.
    bool typing_ = false;
    bool takesPictures_ = false;

    RichEditClipboard clipboard_;
    RichEditLinks links_;
    RichEditCompletion completion_;
    RichEditSpelling spelling_;
    RichEditContextMenu contextMenu_;
};

} // namespace controls
