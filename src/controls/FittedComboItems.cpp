#include "controls/FittedComboItems.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "ui/ControlHelpers.h"
#include "ui/Fonts.h"
#include "utils/UniqueHandle.h"

namespace controls {

namespace {

constexpr UINT_PTR kSubclassId = 0x4C46; // "LF"
constexpr UINT_PTR kListSubclassId = 0x4C4C;
// Marks a box fitted already.
constexpr const wchar_t* kFittedProperty = L"Linguarist.FittedComboItems";
// Around the image and between it and the text, at 96 dots per inch.
constexpr int kImageLeft = 2;
constexpr int kImageGap = 3;
constexpr int kTextRight = 1;
constexpr UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;

// What a fitted box keeps: its tooltip, the tip text handed out, and the list
// item the pointer was last over.
struct FitState {
    HWND tip = nullptr;
    HWND list = nullptr;
    std::wstring tipText;
    int hoveredItem = -1;
};

struct Item {
    std::wstring text;
    int image = -1;
};

bool GetItem(HWND comboEx, int index, Item& item) {
    if (index < 0) {
        return false;
    }
    std::vector<wchar_t> buffer(512);
    COMBOBOXEXITEMW request{};
    request.mask = CBEIF_TEXT | CBEIF_IMAGE;
    request.iItem = index;
    request.pszText = buffer.data();
    request.cchTextMax = static_cast<int>(buffer.size());
    if (SendMessageW(comboEx, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request)) == 0) {
        return false;
    }
    item.text = request.pszText != nullptr ? request.pszText : L"";
    item.image = request.iImage;
    return true;
}

HWND InnerCombo(HWND comboEx) {
    return reinterpret_cast<HWND>(SendMessageW(comboEx, CBEM_GETCOMBOCONTROL, 0, 0));
}

int Scaled(int pixels) {
    return ui::ScaledToScreen(pixels);
}

SIZE ImageSize(HWND comboEx) {
    SIZE size{0, 0};
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(comboEx, CBEM_GETIMAGELIST, 0, 0));
    int width = 0;
    int height = 0;
    if (images != nullptr && ImageList_GetIconSize(images, &width, &height)) {
        size = {width, height};
    }
    return size;
}

// The text's part of an item's rectangle: after the image and its gap.
RECT TextRect(HWND comboEx, const RECT& item) {
    const SIZE image = ImageSize(comboEx);
    RECT text = item;
    text.left += image.cx > 0 ? Scaled(kImageLeft) + image.cx + Scaled(kImageGap) : Scaled(kImageLeft);
    text.right -= Scaled(kTextRight);
    return text;
}

// The rectangle an item is drawn in: the closed box's item area, or a row of the open list.
RECT ItemRect(HWND comboEx, int index, ComboPart part) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    RECT rect{};
    HWND combo = InnerCombo(comboEx);
    if (combo == nullptr || !GetComboBoxInfo(combo, &info)) {
        return rect;
    }
    if (part == ComboPart::Closed) {
        return info.rcItem;
    }
    if (SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect)) ==
        LB_ERR) {
        // A list not yet shown has rows as wide as its client area.
        GetClientRect(info.hwndList, &rect);
    }
    return rect;
}

HFONT BoxFont(HWND comboEx) {
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(comboEx, WM_GETFONT, 0, 0));
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// The text as DrawText would end it with an ellipsis in `width` pixels.
std::wstring FittedText(HDC dc, const std::wstring& text, int width) {
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    if (extent.cx <= width) {
        return text;
    }
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 8, L'\0');
    RECT rect{0, 0, width, 100};
    DrawTextW(dc, buffer.data(), static_cast<int>(text.size()), &rect,
              kTextFormat | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
    return buffer.data();
}

int SelectedIndex(HWND comboEx, int index, ComboPart part) {
    if (part == ComboPart::Closed && index < 0) {
        return static_cast<int>(SendMessageW(comboEx, CB_GETCURSEL, 0, 0));
    }
    return index;
}

void DrawItem(HWND comboEx, const DRAWITEMSTRUCT& draw) {
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    const bool disabled = (draw.itemState & ODS_DISABLED) != 0;
    FillRect(draw.hDC, &draw.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    Item item;
    if (!GetItem(comboEx, static_cast<int>(draw.itemID), item)) {
        return;
    }
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(comboEx, CBEM_GETIMAGELIST, 0, 0));
    const SIZE image = ImageSize(comboEx);
    if (images != nullptr && item.image >= 0) {
        // Centred on the text line, which is centred in the row.
        const int top = draw.rcItem.top + ((draw.rcItem.bottom - draw.rcItem.top) - image.cy + 1) / 2;
        ImageList_Draw(images, item.image, draw.hDC, draw.rcItem.left + Scaled(kImageLeft), top, ILD_TRANSPARENT);
    }
    RECT text = TextRect(comboEx, draw.rcItem);
    const utils::ScopedSelectObject font(draw.hDC, BoxFont(comboEx));
    const int oldMode = SetBkMode(draw.hDC, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(draw.hDC, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                                                  : selected ? COLOR_HIGHLIGHTTEXT
                                                                             : COLOR_WINDOWTEXT));
    DrawTextW(draw.hDC, item.text.c_str(), static_cast<int>(item.text.size()), &text, kTextFormat | DT_END_ELLIPSIS);
    SetTextColor(draw.hDC, oldColour);
    SetBkMode(draw.hDC, oldMode);
    if ((draw.itemState & ODS_FOCUS) != 0 && (draw.itemState & ODS_NOFOCUSRECT) == 0) {
        DrawFocusRect(draw.hDC, &draw.rcItem);
    }
}

void AddTool(HWND tip, HWND comboEx, HWND window) {
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = comboEx;
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

int ListItemUnderCursor(HWND list) {
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(list, &cursor);
    const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(cursor.x, cursor.y));
    return HIWORD(hit) != 0 ? -1 : static_cast<int>(LOWORD(hit));
}

// The open list: a new item under the pointer takes the tip of the last one away.
LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* state = reinterpret_cast<FitState*>(data);
    if (message == WM_MOUSEMOVE) {
        const int item = ListItemUnderCursor(list);
        if (item != state->hoveredItem) {
            state->hoveredItem = item;
            SendMessageW(state->tip, TTM_POP, 0, 0);
        }
    } else if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(list, ListProc, kListSubclassId);
    }
    return DefSubclassProc(list, message, wParam, lParam);
}

LRESULT CALLBACK BoxProc(HWND comboEx, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* state = reinterpret_cast<FitState*>(data);
    switch (message) {
    case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (draw != nullptr && draw->CtlType == ODT_COMBOBOX) {
            DrawItem(comboEx, *draw);
            return TRUE;
        }
        break;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header != nullptr && header->hwndFrom == state->tip && header->code == TTN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            const bool inList = reinterpret_cast<HWND>(header->idFrom) == state->list;
            state->tipText = inList ? ComboItemTip(comboEx, ListItemUnderCursor(state->list), ComboPart::List)
                                    : ComboItemTip(comboEx, -1, ComboPart::Closed);
            info->lpszText = state->tipText.data();
            return 0;
        }
        break;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(comboEx, BoxProc, kSubclassId);
        RemovePropW(comboEx, kFittedProperty);
        if (state->list != nullptr && IsWindow(state->list)) {
            RemoveWindowSubclass(state->list, ListProc, kListSubclassId);
        }
        if (state->tip != nullptr && IsWindow(state->tip)) {
            DestroyWindow(state->tip);
        }
        delete state;
        return DefSubclassProc(comboEx, message, wParam, lParam);
    default:
        break;
    }
    return DefSubclassProc(comboEx, message, wParam, lParam);
}

} // namespace

void FitComboItems(HWND comboEx) {
    HWND combo = InnerCombo(comboEx);
    if (combo == nullptr || GetPropW(comboEx, kFittedProperty) != nullptr) {
        return;
    }
    auto* state = new FitState;
    SetPropW(comboEx, kFittedProperty, state);
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (GetComboBoxInfo(combo, &info)) {
        state->list = info.hwndList;
    }
    state->tip = ui::CreateAlwaysTooltip(comboEx, 400);
    if (state->tip != nullptr) {
        AddTool(state->tip, comboEx, combo);
        if (state->list != nullptr) {
            AddTool(state->tip, comboEx, state->list);
            SetWindowSubclass(state->list, ListProc, kListSubclassId, reinterpret_cast<DWORD_PTR>(state));
        }
    }
    SetWindowSubclass(comboEx, BoxProc, kSubclassId, reinterpret_cast<DWORD_PTR>(state));
    InvalidateRect(comboEx, nullptr, TRUE);
}

void WidenListToItems(HWND comboEx) {
    const utils::ScopedDC dc(comboEx);
    const utils::ScopedSelectObject font(dc.Get(), BoxFont(comboEx));
    int widest = 0;
    const int count = static_cast<int>(SendMessageW(comboEx, CB_GETCOUNT, 0, 0));
    Item item;
    for (int index = 0; index < count; ++index) {
        SIZE extent{};
        if (GetItem(comboEx, index, item) &&
            GetTextExtentPoint32W(dc.Get(), item.text.c_str(), static_cast<int>(item.text.size()), &extent)) {
            widest = std::max(widest, static_cast<int>(extent.cx));
        }
    }
    const RECT row{0, 0, 0, 0};
    const RECT text = TextRect(comboEx, row);
    int width = widest + (text.left - row.left) + (row.right - text.right) + GetSystemMetrics(SM_CXVSCROLL) +
                2 * GetSystemMetrics(SM_CXEDGE);
    RECT box{};
    GetWindowRect(comboEx, &box);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(comboEx, MONITOR_DEFAULTTONEAREST), &monitor);
    width = std::min(std::max(width, static_cast<int>(box.right - box.left)),
                     static_cast<int>(monitor.rcWork.right - monitor.rcWork.left));
    SendMessageW(comboEx, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

std::wstring ShownComboItemText(HWND comboEx, int index, ComboPart part) {
    index = SelectedIndex(comboEx, index, part);
    Item item;
    if (!GetItem(comboEx, index, item)) {
        return {};
    }
    const RECT text = TextRect(comboEx, ItemRect(comboEx, index, part));
    const utils::ScopedDC dc(comboEx);
    const utils::ScopedSelectObject font(dc.Get(), BoxFont(comboEx));
    return FittedText(dc.Get(), item.text, text.right - text.left);
}

std::wstring ComboItemTip(HWND comboEx, int index, ComboPart part) {
    index = SelectedIndex(comboEx, index, part);
    Item item;
    if (!GetItem(comboEx, index, item) || ShownComboItemText(comboEx, index, part) == item.text) {
        return {};
    }
    return item.text;
}

} // namespace controls
