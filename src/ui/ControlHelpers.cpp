#include "ui/ControlHelpers.h"

#include <commctrl.h>

#include "ui/Fonts.h"
#include "utils/UniqueHandle.h"

namespace ui {

namespace {

// The text of a list item through the control's length and text messages; empty when there is no such item.
std::wstring ItemText(HWND control, UINT lengthMessage, UINT textMessage, WPARAM index, LRESULT error) {
    const LRESULT length = SendMessageW(control, lengthMessage, index, 0);
    if (length == error || length <= 0) {
        return {};
    }
    // One character more than the length, because the text message also writes a closing zero,
    // which the length leaves out.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(control, textMessage, index, reinterpret_cast<LPARAM>(text.data()));
    if (copied == error || copied < 0) {
        return {};
    }
    // Drops the closing zero by cutting to the count copied. A count above the announced length
    // gives empty text.
    text.resize(static_cast<size_t>(copied) <= static_cast<size_t>(length) ? static_cast<size_t>(copied) : 0);
    return text;
}

} // namespace

std::wstring GetListBoxItemText(HWND list, int index) {
    return ItemText(list, LB_GETTEXTLEN, LB_GETTEXT, static_cast<WPARAM>(index), LB_ERR);
}

int SelectComboItemByPrefix(HWND combo, const std::wstring& prefix) {
    // The -1 starts the search at the first item. The match ignores case, so "eng" finds
    // "English", and the first such item wins.
    const LRESULT found =
        SendMessageW(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(prefix.c_str()));
    if (found == CB_ERR) {
        return -1;
    }
    // Selecting by message sends the parent no selection-change notice; a caller that depends on
    // one must act on the returned index itself.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    return static_cast<int>(found);
}

std::wstring GetComboCurrentText(HWND combo) {
    const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR) {
        return {};
    }
    return ItemText(combo, CB_GETLBTEXTLEN, CB_GETLBTEXT, static_cast<WPARAM>(selected), CB_ERR);
}

int InsertExComboItem(HWND combo, int position, const std::wstring& text, int image, LPARAM data) {
    COMBOBOXEXITEMW item{};
    // Only members named in the mask are taken. The same image serves both states, so the icon
    // does not change when the item is selected.
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
    item.iItem = position;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    item.iImage = image;
    item.iSelectedImage = image;
    item.lParam = data;
    // Gives the index of the new item, or -1 on failure. A position of -1 appends at the end.
    return static_cast<int>(SendMessageW(combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

LPARAM GetExComboItemData(HWND combo, int index) {
    // An index of -1 stands for the current selection. The result 0 is also what an item with data
    // 0 gives, so callers cannot tell the two apart.
    if (index == -1) {
        const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
        if (selected == CB_ERR) {
            return 0;
        }
        index = static_cast<int>(selected);
    }
    COMBOBOXEXITEMW item{};
    item.mask = CBEIF_LPARAM;
    item.iItem = index;
    if (!SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        return 0;
    }
    return item.lParam;
}

int SelectExComboItemByData(HWND combo, LPARAM data) {
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    // On failure the count is CB_ERR, which is -1, so the loop does not run. When several items
    // carry the same data the first is selected; without a match the selection stays as it was.
    for (int i = 0; i < count; ++i) {
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_LPARAM;
        item.iItem = i;
        if (SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) && item.lParam == data) {
            SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
            return i;
        }
    }
    return -1;
}

void FitExComboDropDown(HWND combo) {
    HWND inner = reinterpret_cast<HWND>(SendMessageW(combo, CBEM_GETCOMBOCONTROL, 0, 0));
    const LRESULT count = SendMessageW(inner, CB_GETCOUNT, 0, 0);
    const LRESULT itemHeight = SendMessageW(inner, CB_GETITEMHEIGHT, 0, 0);
    if (inner == nullptr || count <= 0 || itemHeight <= 0) {
        return;
    }
    // A combo box takes the height it is given beyond its own as the height of its open list, less a pixel; the
    // list's frame takes a pixel above and below the items.
    RECT closed{};
    GetWindowRect(inner, &closed);
    const int height = (closed.bottom - closed.top) + static_cast<int>(count * itemHeight) + 3;
    SetWindowPos(inner, nullptr, 0, 0, closed.right - closed.left, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void DestroyCheckBoxImages(HWND list) {
    // The list let go of them; the owner frees them here.
    const utils::UniqueImageList images(ListView_SetImageList(list, nullptr, LVSIL_STATE));
}

void SetMenuItemText(HMENU menu, UINT item, bool byPosition, const std::wstring& text) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    // The system copies the text; it does not write to it.
    info.dwTypeData = const_cast<wchar_t*>(text.c_str());
    SetMenuItemInfoW(menu, item, byPosition ? TRUE : FALSE, &info);
}

HWND CreateAlwaysTooltip(HWND owner, int maxWidth) {
    HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    if (tip != nullptr) {
        SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, ScaledToScreen(maxWidth));
    }
    return tip;
}

} // namespace ui
