#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace controls {

class RichEditCtrl;
class RichEditSpelling;

// Posted, without parameters, to the window that owns the field's window (the application window): a web
// search of the selection, from the context menu.
constexpr UINT UWM_WEB_SEARCH_SELECTION = WM_USER + 305; // 1329

// The context menu's commands; the spelling entries' come after them (RichEditSpellingCommand).
enum RichEditCommand : UINT {
    kRichEditUndo = 3000,
    kRichEditCut = 3001,
    kRichEditCopy = 3002,
    kRichEditPaste = 3003,
    kRichEditSelectAll = 3004,
    kRichEditWebSearch = 3010,
};

// The web-search entry's text for a selection: "Web Search for '%s'" with the selection trimmed of
// white space and cut to 24 characters followed by "..." when longer.
std::wstring WebSearchMenuText(std::wstring_view selection);

// A text field's context menu: the spelling entries of the mark under the cursor, then the editing
// commands, greyed when they cannot run, and a web search of the selection.
class RichEditContextMenu {
public:
    RichEditContextMenu(RichEditCtrl& field, RichEditSpelling& spelling) : field_(field), spelling_(spelling) {}
    RichEditContextMenu(const RichEditContextMenu&) = delete;
    RichEditContextMenu& operator=(const RichEditContextMenu&) = delete;

    // WM_CONTEXTMENU: shows the menu at the point of position (screen coordinates; -1, -1 from the keyboard:
    // below the end of the selection) and runs the command chosen.
    void Show(LPARAM position);
    // The menu as it would be shown now, with the spelling entries of the mark at spellPosition (a
    // character position; -1 for none); the caller destroys it.
    HMENU Build(LONG spellPosition = -1);
    // Runs a command of the menu.
    void Run(UINT command);
    // Where a web search goes (UWM_WEB_SEARCH_SELECTION); without one, to the window that owns the field's window.
    void SendSearchesTo(HWND window) { searchWindow_ = window; }
    // WM_ENTERIDLE: while the menu is open the cursor is the arrow, not the text's I-beam.
    static void OnEnterIdle(WPARAM reason);

private:
    RichEditCtrl& field_;
    RichEditSpelling& spelling_;
    HWND searchWindow_ = nullptr; // not owned
};

} // namespace controls
