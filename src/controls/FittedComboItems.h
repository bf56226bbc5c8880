#pragma once
#include <windows.h>

#include <string>

namespace controls {

// Makes an extended combo box (ComboBoxEx32) draw its items itself: the image
// centred on the text line, and a text that does not fit ends in an ellipsis
// with the full text in a tooltip, for the closed box's shown item and for the
// items of its open list. Called again it does nothing; undone when the box is
// destroyed.
void FitComboItems(HWND comboEx);

// Opens the box's list wide enough for its widest item (never narrower than
// the box, never wider than the work area), so that only the closed box cuts.
void WidenListToItems(HWND comboEx);

// Where the box shows item `index`: in the open list, or (false) in the closed
// box, whose item is the selected one.
enum class ComboPart { Closed, List };

// The text of an item as a fitted box shows it, with its ellipsis where it is
// cut, measured with the font the box draws with.
[[nodiscard]] std::wstring ShownComboItemText(HWND comboEx, int index, ComboPart part);

// The item's tooltip: its full text where the box cuts it, otherwise empty.
[[nodiscard]] std::wstring ComboItemTip(HWND comboEx, int index, ComboPart part);

} // namespace controls
