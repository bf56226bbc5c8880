#pragma once
#include <windows.h>

namespace controls {

class RichEditCtrl;

// Copy and cut of a text field's selection as plain text, from the menu (WM_COPY, WM_CUT) and from the keys.
//
// The control's own copy goes through the OLE clipboard, which a thread of the multithreaded apartment cannot
// use: it would copy nothing.
class RichEditClipboard {
public:
    explicit RichEditClipboard(RichEditCtrl& field) : field_(field) {}
    RichEditClipboard(const RichEditClipboard&) = delete;
    RichEditClipboard& operator=(const RichEditClipboard&) = delete;

    // Puts the selection on the clipboard; a cut also removes it unless the field is read-only. Nothing
    // selected: the clipboard keeps what it had.
    void CopySelection(bool cut);
    // The copy keys (Ctrl+C, Ctrl+Insert) and cut keys (Ctrl+X, Shift+Delete) take the way of WM_COPY and
    // WM_CUT; true when the key was one of them.
    bool OnKeyDown(WPARAM key);

private:
    RichEditCtrl& field_;
};

} // namespace controls
