#pragma once
#include <windows.h>

#include <string>

namespace ui {

// List box: the text of an item, empty when there is no such item.
std::wstring GetListBoxItemText(HWND list, int index);

// Combo box: selects the first item, from the top, whose text begins with `prefix`
// (the system's case-insensitive prefix search). Returns its index, or -1 and leaves
// the selection as it was.
int SelectComboItemByPrefix(HWND combo, const std::wstring& prefix);

// Combo box: the text of the selected item, empty when nothing is selected.
std::wstring GetComboCurrentText(HWND combo);

// Extended combo box: inserts an item at `position` (-1 for the end) with a text, one
// image for both its normal and selected state, and item data. Returns the new item's
// index, or -1.
int InsertExComboItem(HWND combo, int position, const std::wstring& text, int image, LPARAM data);

// Extended combo box: the item data of an item, or of the selected item when `index` is
// -1; 0 when there is no such item.
LPARAM GetExComboItemData(HWND combo, int index);

// Extended combo box: selects the first item whose data equals `data`. Returns its index,
// or -1 and leaves the selection as it was.
int SelectExComboItemByData(HWND combo, LPARAM data);

// Extended combo box: makes its list open exactly as tall as its items, none hidden and no empty space below.
void FitExComboDropDown(HWND combo);

// List view made with LVS_SHAREIMAGELISTS that was given LVS_EX_CHECKBOXES: destroys the
// check-box images the list made for itself, which such a list leaves to its owner even
// when it is destroyed. Called as the list's dialog goes.
void DestroyCheckBoxImages(HWND list);

// Menu: the text of an item, by command id or by position.
void SetMenuItemText(HMENU menu, UINT item, bool byPosition, const std::wstring& text);

// Tooltip: a tooltip window owned by `owner` that shows whether or not the owner's window is
// active (the program's popups never take the activation), lines up to `maxWidth` pixels at
// 96 dots per inch wide, scaled. Destroyed with its owner; null when it cannot be made.
HWND CreateAlwaysTooltip(HWND owner, int maxWidth);

} // namespace ui
