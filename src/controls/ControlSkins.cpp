#include "controls/ControlSkins.h"

#include <commctrl.h>

#include <string>

#include "controls/Drawing.h"
#include "controls/SkinRecords.h"
#include "utils/UniqueHandle.h"

namespace controls {

namespace {

using skins::AttachSkin;
using skins::DetachSkin;

constexpr wchar_t kEditSkin[] = L"TEDIT";
constexpr wchar_t kButtonSkin[] = L"TBUTTON";
constexpr wchar_t kComboSkin[] = L"TCOMBOBOX";

// Subclass ids, one per skin, so that a control may carry several and other subclasses stay untouched.
constexpr UINT_PTR kEditSkinId = 0x5445;
constexpr UINT_PTR kButtonSkinId = 0x5442;
constexpr UINT_PTR kComboSkinId = 0x5443;

constexpr COLORREF kFocusLine = RGB(61, 123, 173);

struct ButtonRecord {
    HWND window = nullptr;
    bool hover = false;
};

struct PlainRecord {
    HWND window = nullptr;
};

// The flat grey frame, the window-coloured one inside it and, with the focus, the blue line on top.
void DrawFlatFrame(HDC dc, const RECT& rect, bool focused) {
    FrameWithColour(dc, rect, GetSysColor(COLOR_GRAYTEXT));
    RECT inner = rect;
    InflateRect(&inner, -1, -1);
    FrameWithColour(dc, inner, GetSysColor(COLOR_WINDOW));
    if (focused) {
        DrawColouredLine(dc, rect.left, rect.top, rect.right, rect.top, kFocusLine);
    }
}

bool HasFocus(HWND window) {
    HWND focus = GetFocus();
    return focus != nullptr && (focus == window || IsChild(window, focus));
}

LRESULT PaintEditFrame(HWND window, WPARAM wParam, LPARAM lParam) {
    RECT windowRect{};
    RECT client{};
    GetWindowRect(window, &windowRect);
    GetClientRect(window, &client);
    if (windowRect.right - windowRect.left == client.right && windowRect.bottom - windowRect.top == client.bottom) {
        return 0;
    }
    if ((GetWindowLongPtrW(window, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)) != 0) {
        // The system draws the scroll bars.
        DefSubclassProc(window, WM_NCPAINT, wParam, lParam);
    }
    const utils::ScopedWindowDC dc(window);
    if (dc) {
        const RECT rect{0, 0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
        DrawFlatFrame(dc.Get(), rect, HasFocus(window));
    }
    return 0;
}

// TEDIT and TCOMBOBOX: the same frame, over the non-client area of an edit and over the client area of a
// combo box, told apart by their subclass ids.
LRESULT CALLBACK FlatSkinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    const bool combo = id == kComboSkinId;
    switch (message) {
    case WM_DESTROY:
        DetachSkin<PlainRecord>(window, combo ? kComboSkin : kEditSkin, FlatSkinProc, id);
        return DefSubclassProc(window, message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        break;
    case WM_NCPAINT:
        if (!combo) {
            return PaintEditFrame(window, wParam, lParam);
        }
        break;
    case WM_PAINT:
        if (combo) {
            const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
            const utils::ScopedDC dc(window);
            if (dc) {
                RECT client{};
                GetClientRect(window, &client);
                DrawFlatFrame(dc.Get(), client, HasFocus(window));
            }
            return result;
        }
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void PaintButton(HWND window, const ButtonRecord& record, HDC dc) {
    RECT client{};
    GetClientRect(window, &client);
    const LRESULT state = SendMessageW(window, BM_GETSTATE, 0, 0);
    const bool checked = (state & BST_CHECKED) != 0;
    const bool pushed = (state & BST_PUSHED) != 0;
    const bool focused = (state & BST_FOCUS) != 0;
    const bool enabled = IsWindowEnabled(window) != FALSE;
    const bool flat = (GetWindowLongPtrW(window, GWL_STYLE) & BS_FLAT) != 0;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const ButtonColours colours =
        ComputeButtonColours(face, record.hover, checked, pushed, focused, enabled, DefaultColour, DefaultColour);
    if (flat) {
        if (checked) {
            FillSolid(dc, client, colours.c2);
            FrameWithColour(dc, client, colours.c3);
        } else if (record.hover) {
            FillSolid(dc, client, pushed ? colours.c1 : colours.c0);
            FrameWithColour(dc, client, colours.c2);
        } else {
            FillSolid(dc, client, GetSysColor(COLOR_WINDOW));
        }
    } else {
        FrameWithColour(dc, client, face);
        RECT inner = client;
        InflateRect(&inner, -1, -1);
        if (!enabled || checked) {
            FillSolid(dc, inner, colours.c0);
        } else {
            FillTwoPartGradient(inner, dc, colours.c0, colours.c1, colours.c2, colours.c3, false);
        }
        FrameWithColour(dc, inner, colours.innerFrame);
    }
    HICON icon = reinterpret_cast<HICON>(SendMessageW(window, BM_GETIMAGE, IMAGE_ICON, 0));
    if (icon != nullptr) {
        DrawIconCentred(client, dc, icon, enabled);
    } else {
        const int length = GetWindowTextLengthW(window);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
        HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, colours.text);
        RECT textRect = client;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
                  DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
        SelectObject(dc, oldFont);
    }
    if (!flat) {
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        DrawRoundOutline(client, dc, colours.outline);
        SelectObject(dc, oldBrush);
    }
}

LRESULT CALLBACK ButtonSkinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    ButtonRecord& record = *reinterpret_cast<ButtonRecord*>(data);
    switch (message) {
    case WM_DESTROY:
        DetachSkin<ButtonRecord>(window, kButtonSkin, ButtonSkinProc, kButtonSkinId);
        return DefSubclassProc(window, message, wParam, lParam);
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        break;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        PaintButton(window, record, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        if (!record.hover) {
            record.hover = true;
            InvalidateRect(window, nullptr, FALSE);
            TrackMouseLeave(false, window);
        }
        break;
    case WM_MOUSELEAVE:
        record.hover = false;
        InvalidateRect(window, nullptr, FALSE);
        TrackMouseLeave(true, window);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

bool AttachControlSkin(HWND control, ControlSkin skin) {
    switch (skin) {
    case ControlSkin::Edit:
        return AttachSkin<PlainRecord>(control, kEditSkin, FlatSkinProc, kEditSkinId);
    case ControlSkin::Button:
        return AttachSkin<ButtonRecord>(control, kButtonSkin, ButtonSkinProc, kButtonSkinId);
    case ControlSkin::Combo:
        return AttachSkin<PlainRecord>(control, kComboSkin, FlatSkinProc, kComboSkinId);
    }
    return false;
}

void DetachControlSkin(HWND control, ControlSkin skin) {
    switch (skin) {
    case ControlSkin::Edit:
        DetachSkin<PlainRecord>(control, kEditSkin, FlatSkinProc, kEditSkinId);
        break;
    case ControlSkin::Button:
        DetachSkin<ButtonRecord>(control, kButtonSkin, ButtonSkinProc, kButtonSkinId);
        break;
    case ControlSkin::Combo:
        DetachSkin<PlainRecord>(control, kComboSkin, FlatSkinProc, kComboSkinId);
        break;
    }
}

} // namespace controls
