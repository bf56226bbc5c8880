#include "controls/WindowStyle.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <versionhelpers.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "controls/Drawing.h"
#include "controls/OffscreenDC.h"
#include "settings/Settings.h"
#include "ui/Fonts.h"
#include "utils/UniqueHandle.h"

namespace controls {

namespace {

constexpr wchar_t kWindowSkin[] = L"TWINDOW";
constexpr wchar_t kEditSkin[] = L"TEDIT";
constexpr wchar_t kButtonSkin[] = L"TBUTTON";
constexpr wchar_t kComboSkin[] = L"TCOMBOBOX";

// Subclass ids, one per skin, so that a window may carry several and other subclasses stay untouched.
constexpr UINT_PTR kWindowSkinId = 0x5457;
constexpr UINT_PTR kEditSkinId = 0x5445;
constexpr UINT_PTR kButtonSkinId = 0x5442;
constexpr UINT_PTR kComboSkinId = 0x5443;

// The theme messages that draw a caption and a frame of their own over ours.
constexpr UINT kThemeDrawCaption = 174;
constexpr UINT kThemeDrawFrame = 175;

constexpr COLORREF kFocusLine = RGB(61, 123, 173);
constexpr COLORREF kInnerOutline = RGB(235, 235, 235);
constexpr int kButtonHeight = 18;
constexpr int kGlyphWidth = 9;
constexpr int kGlyphHeight = 8;

// Sizes are given at 96 dots per inch and follow the display's scale.
int Scaled(int pixels) {
    return ui::ScaledToScreen(pixels);
}

// The side of one glyph pixel: whole pixels, so that the glyphs stay crisp.
int GlyphPixel() {
    return std::max(1, Scaled(1));
}

struct WindowRecord {
    HWND window = nullptr;
    // Hover marks of the caption buttons.
    bool help = false;
    bool minimise = false;
    bool maximise = false;
    bool close = false;
};

struct ButtonRecord {
    HWND window = nullptr;
    bool hover = false;
};

struct PlainRecord {
    HWND window = nullptr;
};

template <typename Record> Record* RecordOf(HWND window, const wchar_t* skin) {
    return static_cast<Record*>(GetPropW(window, skin));
}

template <typename Record> bool AttachSkin(HWND window, const wchar_t* skin, SUBCLASSPROC procedure, UINT_PTR id) {
    Record* old = RecordOf<Record>(window, skin);
    if (old != nullptr) {
        RemoveWindowSubclass(window, procedure, id);
        RemovePropW(window, skin);
        delete old;
    }
    auto* record = new Record{};
    record->window = window;
    if (!SetPropW(window, skin, record)) {
        delete record;
        return false;
    }
    if (!SetWindowSubclass(window, procedure, id, reinterpret_cast<DWORD_PTR>(record))) {
        RemovePropW(window, skin);
        delete record;
        return false;
    }
    return true;
}

template <typename Record> void DetachSkin(HWND window, const wchar_t* skin, SUBCLASSPROC procedure, UINT_PTR id) {
    Record* record = RecordOf<Record>(window, skin);
    if (record == nullptr) {
        return;
    }
    RemoveWindowSubclass(window, procedure, id);
    RemovePropW(window, skin);
    delete record;
}

void InvalidateFrame(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// The border thickness and caption height the frame is drawn with.
struct FrameMetrics {
    int bx = 0;
    int by = 0;
    int cy = 0;
};

FrameMetrics MetricsOf(HWND window) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    FrameMetrics metrics;
    const bool sizing = (style & WS_THICKFRAME) != 0;
    metrics.bx = GetSystemMetrics(sizing ? SM_CXSIZEFRAME : SM_CXDLGFRAME);
    metrics.by = GetSystemMetrics(sizing ? SM_CYSIZEFRAME : SM_CYDLGFRAME);
    metrics.cy = GetSystemMetrics(SM_CYCAPTION);
    return metrics;
}

bool HasCaptionButton(HWND window, CaptionButton button) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (button == CaptionButton::Close) {
        return (style & WS_SYSMENU) != 0;
    }
    return (exStyle & WS_EX_TOOLWINDOW) == 0 && (style & WS_MINIMIZEBOX) != 0 && (style & WS_MAXIMIZEBOX) != 0;
}

POINT WindowPoint(HWND window, POINT screen) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {screen.x - rect.left, screen.y - rect.top};
}

// A quarter of a circle, the top edge and another quarter, then straight down,
// along the bottom and up again: a one-pixel outline with rounded top corners.
void DrawTopRoundedOutline(HDC dc, const RECT& rect, int radius, COLORREF colour) {
    const utils::UniquePen pen(CreatePen(PS_SOLID, 1, colour));
    const utils::ScopedSelectObject selectedPen(dc, pen.Get());
    const utils::ScopedSelectObject selectedBrush(dc, GetStockObject(NULL_BRUSH));
    const int l = rect.left;
    const int t = rect.top;
    const int r = rect.right - 1;
    const int b = rect.bottom - 1;
    const int d = 2 * radius;
    Arc(dc, l, t, l + d + 1, t + d + 1, l + radius, t, l, t + radius);
    MoveToEx(dc, l + radius, t, nullptr);
    LineTo(dc, r - radius + 1, t);
    Arc(dc, r - d, t, r + 1, t + d + 1, r, t + radius, r - radius, t);
    MoveToEx(dc, r, t + radius, nullptr);
    LineTo(dc, r, b);
    LineTo(dc, l, b);
    LineTo(dc, l, t + radius - 1);
}

enum class ButtonLook { Normal, Hover, Pressed };

struct GlyphColours {
    COLORREF d = 0;
    COLORREF m = 0;
    COLORREF b = 0;
};

GlyphColours ColoursFor(ButtonLook look) {
    const COLORREF g = GetSysColor(COLOR_GRAYTEXT);
    const COLORREF m0 = ChangeLuminance(g, 200);
    const COLORREF b0 = RGB(255, 255, 255);
    switch (look) {
    case ButtonLook::Hover:
        return {ChangeLuminance(g, -600), ChangeLuminance(m0, -600), ChangeLuminance(b0, -400)};
    case ButtonLook::Pressed:
        return {g, ChangeLuminance(m0, -600), b0};
    default:
        return {ChangeLuminance(g, -400), ChangeLuminance(m0, -400), ChangeLuminance(b0, -200)};
    }
}

using Glyph = std::array<const char*, kGlyphHeight>;
constexpr Glyph kCloseGlyph = {"DDD...DDD", ".MMD.DMM.", "..MMDMM..", "...MMM...",
                               "..MMMMM..", ".MMMBMMM.", "MMMB.BMMM", "BBB...BBB"};
constexpr Glyph kMaximiseGlyph = {"DDDDDDDDD", "MMMMMMMMM", "MMMMMMMMM", "MBBBBBBBM",
                                  "M.......M", "M.......M", "MMMMMMMMM", "BBBBBBBBB"};
constexpr Glyph kRestoreGlyph = {"..DDDDDDD", "DDDDDDDMM", "MMMMMMMBM", "MBBBBBM.M",
                                 "M.....M.M", "M.....MMM", "MMMMMMMBB", "BBBBBBB.."};

// Where a glyph's top-left pixel goes: centred in the button.
POINT GlyphOrigin(const RECT& button, int pixel) {
    return {button.left + (button.right - button.left - kGlyphWidth * pixel) / 2,
            button.top + (button.bottom - button.top - kGlyphHeight * pixel) / 2};
}

void DrawGlyphPixel(HDC dc, POINT origin, int column, int row, int pixel, COLORREF colour) {
    const RECT dot{origin.x + column * pixel, origin.y + row * pixel, origin.x + (column + 1) * pixel,
                   origin.y + (row + 1) * pixel};
    FillSolid(dc, dot, colour);
}

void DrawGlyph(HDC dc, const RECT& button, const Glyph& glyph, const GlyphColours& colours) {
    const int pixel = GlyphPixel();
    const POINT origin = GlyphOrigin(button, pixel);
    for (int row = 0; row < kGlyphHeight; ++row) {
        for (int column = 0; column < kGlyphWidth; ++column) {
            const char mark = glyph[row][column];
            if (mark != '.') {
                DrawGlyphPixel(dc, origin, column, row, pixel,
                               mark == 'D'   ? colours.d
                               : mark == 'M' ? colours.m
                                             : colours.b);
            }
        }
    }
}

void DrawMinimiseGlyph(HDC dc, const RECT& button, const GlyphColours& colours) {
    const int pixel = GlyphPixel();
    const POINT origin = GlyphOrigin(button, pixel);
    const COLORREF rows[] = {colours.d, colours.m, colours.b};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 10; ++column) {
            DrawGlyphPixel(dc, origin, column, 6 + row, pixel, rows[row]);
        }
    }
}

void DrawCaptionButton(HDC dc, HWND window, CaptionButton button, ButtonLook look) {
    const RECT rect = CaptionButtonRect(window, button);
    if (IsRectEmpty(&rect)) {
        return;
    }
    const GlyphColours colours = ColoursFor(look);
    switch (button) {
    case CaptionButton::Close:
        DrawGlyph(dc, rect, kCloseGlyph, colours);
        break;
    case CaptionButton::Maximise:
        DrawGlyph(dc, rect, IsZoomed(window) ? kRestoreGlyph : kMaximiseGlyph, colours);
        break;
    case CaptionButton::Minimise:
        DrawMinimiseGlyph(dc, rect, colours);
        break;
    }
}

void DrawCaptionButtons(HDC dc, const WindowRecord& record) {
    DrawCaptionButton(dc, record.window, CaptionButton::Close, record.close ? ButtonLook::Hover : ButtonLook::Normal);
    DrawCaptionButton(dc, record.window, CaptionButton::Maximise,
                      record.maximise ? ButtonLook::Hover : ButtonLook::Normal);
    DrawCaptionButton(dc, record.window, CaptionButton::Minimise,
                      record.minimise ? ButtonLook::Hover : ButtonLook::Normal);
}

void RepaintCaptionButtons(const WindowRecord& record) {
    const utils::ScopedWindowDC dc(record.window);
    if (dc) {
        DrawCaptionButtons(dc.Get(), record);
    }
}

HFONT CreateCaptionFont() {
    NONCLIENTMETRICSW metrics{};
    // Windows before Vista know the structure without its last member.
    metrics.cbSize = IsWindowsVistaOrGreater() ? sizeof(metrics) : offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0)) {
        return nullptr;
    }
    metrics.lfCaptionFont.lfQuality = CLEARTYPE_QUALITY;
    return CreateFontIndirectW(&metrics.lfCaptionFont);
}

void DrawFrame(const WindowRecord& record, HDC dc) {
    HWND window = record.window;
    RECT windowRect{};
    GetWindowRect(window, &windowRect);
    const int width = windowRect.right - windowRect.left;
    const int height = windowRect.bottom - windowRect.top;
    const RECT whole{0, 0, width, height};
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    FillSolid(dc, whole, face);
    const FrameMetrics metrics = MetricsOf(window);
    const RECT band{0, 0, width, metrics.by + metrics.cy};
    FillGradient(band, ChangeLuminance(face, 300), face, dc, false);
    if (!IsZoomed(window)) {
        RECT inner = whole;
        InflateRect(&inner, -1, -1);
        DrawTopRoundedOutline(dc, inner, 4, kInnerOutline);
        DrawTopRoundedOutline(dc, whole, 5, GetSysColor(COLOR_GRAYTEXT));
    }

    RECT caption{metrics.bx, metrics.by, width - metrics.bx, metrics.by + metrics.cy};
    HICON icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    if (icon == nullptr) {
        icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    }
    if (icon == nullptr) {
        icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICON));
    }
    RECT title = caption;
    if (icon != nullptr) {
        const RECT square{caption.left, caption.top, caption.left + metrics.cy, caption.bottom};
        DrawIconCentred(square, dc, icon, true);
        title.left = square.right + 2;
    } else {
        title.left += 2;
    }
    // The title stops where the first caption button begins.
    for (CaptionButton button : {CaptionButton::Minimise, CaptionButton::Maximise, CaptionButton::Close}) {
        const RECT rect = CaptionButtonRect(window, button);
        if (!IsRectEmpty(&rect)) {
            title.right = rect.left;
            break;
        }
    }
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    {
        const utils::UniqueFont font(CreateCaptionFont());
        const utils::ScopedSelectObject selectedFont(dc, font.Get());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(GetForegroundWindow() == window ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &title,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_LEFT);
    }
    DrawCaptionButtons(dc, record);
}

// Into a buffer first, then one copy: no flicker while resizing or activating.
void PaintFrame(const WindowRecord& record) {
    HWND window = record.window;
    RECT windowRect{};
    GetWindowRect(window, &windowRect);
    const utils::ScopedWindowDC target(window);
    if (!target) {
        return;
    }
    if (!IsIconic(window)) {
        // Only the frame: the client area is the window's own.
        RECT client{};
        GetClientRect(window, &client);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
        OffsetRect(&client, -windowRect.left, -windowRect.top);
        ExcludeClipRect(target.Get(), client.left, client.top, client.right, client.bottom);
    }
    const RECT whole{0, 0, windowRect.right - windowRect.left, windowRect.bottom - windowRect.top};
    OffscreenDC buffer;
    if (buffer.Begin(target.Get(), &whole)) {
        DrawFrame(record, buffer.Get());
        buffer.End();
    }
}

void SetFrameRegion(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    const std::vector<POINT> points = FrameRegionPoints(rect.right - rect.left, rect.bottom - rect.top);
    utils::UniqueRegion region(CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING));
    // The system owns the region once it is set: ours lets it go.
    if (region && SetWindowRgn(window, region.Get(), TRUE) != 0) {
        static_cast<void>(region.Release());
    }
}

// Marks the hovered caption button; repaints the buttons when their look changes.
void UpdateHover(WindowRecord& record, WPARAM hitTest) {
    const bool marked = record.help || record.minimise || record.maximise || record.close;
    record.help = hitTest == HTHELP;
    record.minimise = hitTest == HTMINBUTTON;
    record.maximise = hitTest == HTMAXBUTTON;
    record.close = hitTest == HTCLOSE;
    if (marked || record.help || record.minimise || record.maximise || record.close) {
        RepaintCaptionButtons(record);
    }
}

// Holds the mouse while a caption button is pressed; true when it was released over the button.
bool TrackPress(WindowRecord& record, CaptionButton button) {
    HWND window = record.window;
    const RECT rect = CaptionButtonRect(window, button);
    SetCapture(window);
    const auto draw = [&](ButtonLook look) {
        const utils::ScopedWindowDC dc(window);
        if (dc) {
            DrawCaptionButton(dc.Get(), window, button, look);
        }
    };
    draw(ButtonLook::Pressed);
    bool over = true;
    bool released = false;
    while (GetCapture() == window) {
        MSG message;
        if (!PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            if (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
                PostQuitMessage(static_cast<int>(message.wParam));
                break;
            }
            WaitMessage();
            continue;
        }
        if (CallMsgFilterW(&message, MSGF_MAX)) {
            continue;
        }
        if (message.message == WM_MOUSEMOVE || message.message == WM_LBUTTONUP) {
            POINT point{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
            ClientToScreen(window, &point);
            const bool inside = PtInRect(&rect, WindowPoint(window, point)) != FALSE;
            if (message.message == WM_LBUTTONUP) {
                over = inside;
                released = true;
                break;
            }
            if (inside != over) {
                over = inside;
                draw(over ? ButtonLook::Pressed : ButtonLook::Normal);
            }
        }
    }
    draw(ButtonLook::Normal);
    ReleaseCapture();
    return released && over;
}

LRESULT CALLBACK WindowSkinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);

// The previous procedure handles the message while the window counts as hidden,
// so that the system draws no caption of its own over the frame.
LRESULT WithoutVisibleBit(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const bool visible = (style & WS_VISIBLE) != 0;
    if (visible) {
        SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VISIBLE));
    }
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if (visible) {
        SetWindowLongPtrW(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) | WS_VISIBLE);
    }
    return result;
}

void DetachWindowSkin(HWND window) {
    if (RecordOf<WindowRecord>(window, kWindowSkin) == nullptr) {
        return;
    }
    SetWindowRgn(window, nullptr, IsWindowVisible(window));
    DetachSkin<WindowRecord>(window, kWindowSkin, WindowSkinProc, kWindowSkinId);
    if (IsWindowVisible(window)) {
        InvalidateFrame(window);
    }
}

LRESULT CALLBACK WindowSkinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    WindowRecord& record = *reinterpret_cast<WindowRecord*>(data);
    switch (message) {
    case WM_DESTROY:
        DetachWindowSkin(window);
        return DefSubclassProc(window, message, wParam, lParam);
    case WM_SIZE:
        SetFrameRegion(window);
        break;
    case kThemeDrawCaption:
    case kThemeDrawFrame:
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateFrame(window);
        break;
    case WM_SETTEXT:
    case WM_SETICON: {
        const LRESULT result = WithoutVisibleBit(window, message, wParam, lParam);
        InvalidateFrame(window);
        return result;
    }
    case WM_SETCURSOR:
        return WithoutVisibleBit(window, message, wParam, lParam);
    case WM_NCHITTEST: {
        const POINT point = WindowPoint(window, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        const std::pair<CaptionButton, LRESULT> buttons[] = {{CaptionButton::Close, HTCLOSE},
                                                             {CaptionButton::Maximise, HTMAXBUTTON},
                                                             {CaptionButton::Minimise, HTMINBUTTON}};
        for (const auto& [button, code] : buttons) {
            const RECT rect = CaptionButtonRect(window, button);
            if (PtInRect(&rect, point)) {
                return code;
            }
        }
        break;
    }
    case WM_NCPAINT:
        PaintFrame(record);
        return 0;
    case WM_NCACTIVATE:
        InvalidateFrame(window);
        return wParam == FALSE ? TRUE : FALSE;
    case WM_NCLBUTTONDOWN: {
        const std::pair<WPARAM, CaptionButton> buttons[] = {{HTCLOSE, CaptionButton::Close},
                                                            {HTMAXBUTTON, CaptionButton::Maximise},
                                                            {HTMINBUTTON, CaptionButton::Minimise}};
        for (const auto& [code, button] : buttons) {
            if (wParam != code) {
                continue;
            }
            if (TrackPress(record, button)) {
                WPARAM command = SC_CLOSE;
                if (button == CaptionButton::Maximise) {
                    command = IsZoomed(window) ? SC_RESTORE : SC_MAXIMIZE;
                } else if (button == CaptionButton::Minimise) {
                    command = SC_MINIMIZE;
                }
                POINT cursor{};
                GetCursorPos(&cursor);
                SendMessageW(window, WM_SYSCOMMAND, command, MAKELPARAM(cursor.x, cursor.y));
            }
            return 0;
        }
        InvalidateFrame(window);
        UpdateHover(record, wParam);
        break;
    }
    case WM_NCMOUSEMOVE:
        UpdateHover(record, wParam);
        break;
    case WM_MOUSEMOVE:
        if (record.help || record.minimise || record.maximise || record.close) {
            record.help = record.minimise = record.maximise = record.close = false;
            RepaintCaptionButtons(record);
        }
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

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

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    return GetClassNameW(window, name, 64) > 0 ? name : L"";
}

// Push buttons and push-like boxes are drawn as buttons; check boxes, radio
// buttons, group boxes and owner-drawn buttons keep their own drawing.
bool IsSkinnedButton(HWND button) {
    const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
    const LONG_PTR kind = style & BS_TYPEMASK;
    if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
        return true;
    }
    const bool box = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
                     kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    return box && (style & BS_PUSHLIKE) != 0;
}

bool IsEditLike(const std::wstring& name) {
    return name == L"Edit" || name == L"ListBox" || name == L"SysListView32" || name == L"RichEdit20W" ||
           name == L"msctls_hotkey32";
}

void StyleChildren(HWND window, const StyleChoice& choice, bool apply) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring name = ClassOf(child);
        if (name.empty()) {
            continue;
        }
        if (name == L"Button") {
            if (!IsSkinnedButton(child)) {
                continue;
            }
            DetachSkin<ButtonRecord>(child, kButtonSkin, ButtonSkinProc, kButtonSkinId);
            if (apply && (!choice.visualStyles || choice.beforeVista)) {
                AttachSkin<ButtonRecord>(child, kButtonSkin, ButtonSkinProc, kButtonSkinId);
            }
        } else if (IsEditLike(name)) {
            DetachSkin<PlainRecord>(child, kEditSkin, FlatSkinProc, kEditSkinId);
            if (apply) {
                AttachSkin<PlainRecord>(child, kEditSkin, FlatSkinProc, kEditSkinId);
            }
            RedrawWindow(child, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        } else if (name == L"ComboBox" || name == L"ComboBoxEx32") {
            HWND combo = name == L"ComboBox" ? child : GetWindow(child, GW_CHILD);
            if (combo == nullptr) {
                continue;
            }
            DetachSkin<PlainRecord>(combo, kComboSkin, FlatSkinProc, kComboSkinId);
            if (apply && !choice.visualStyles) {
                AttachSkin<PlainRecord>(combo, kComboSkin, FlatSkinProc, kComboSkinId);
            }
        } else if (name == L"#32770") {
            StyleChildren(child, choice, apply);
        }
    }
}

} // namespace

StyleChoice CurrentStyleChoice() {
    StyleChoice choice;
    choice.frame = settings::GetSettings().enableWindowStyle;
    choice.visualStyles = IsAppThemed() != FALSE;
    choice.beforeVista = !IsWindowsVistaOrGreater();
    return choice;
}

bool ApplyWindowStyle(HWND window) {
    return ApplyWindowStyle(window, CurrentStyleChoice());
}

bool ApplyWindowStyle(HWND window, const StyleChoice& choice) {
    if (!RemoveWindowStyle(window)) {
        return false;
    }
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (choice.frame && (style & WS_BORDER) != 0) {
        if (AttachSkin<WindowRecord>(window, kWindowSkin, WindowSkinProc, kWindowSkinId)) {
            SetFrameRegion(window);
            if (IsWindowVisible(window)) {
                InvalidateFrame(window);
            }
        }
    }
    StyleChildren(window, choice, true);
    return true;
}

bool RemoveWindowStyle(HWND window) {
    if (!IsWindow(window)) {
        return false;
    }
    DetachWindowSkin(window);
    StyleChildren(window, StyleChoice{}, false);
    return true;
}

std::vector<POINT> FrameRegionPoints(int width, int height) {
    const int w = width;
    const int h = height;
    return {{0, 4}, {1, 2}, {2, 1}, {4, 0}, {w - 4, 0}, {w - 2, 1}, {w - 1, 3}, {w, 4}, {w, h}, {0, h}};
}

bool DrawWindowFrame(HWND window, HDC dc) {
    const WindowRecord* record = RecordOf<WindowRecord>(window, kWindowSkin);
    if (record == nullptr) {
        return false;
    }
    DrawFrame(*record, dc);
    return true;
}

RECT CaptionButtonRect(HWND window, CaptionButton button) {
    RECT rect{};
    if (!HasCaptionButton(window, button)) {
        return rect;
    }
    RECT windowRect{};
    GetWindowRect(window, &windowRect);
    const int width = windowRect.right - windowRect.left;
    const FrameMetrics metrics = MetricsOf(window);
    const int shift = Scaled(button == CaptionButton::Close ? 0 : button == CaptionButton::Maximise ? 22 : 44);
    rect.left = width - metrics.bx - Scaled(24) - shift;
    rect.right = width - metrics.bx - Scaled(2) - shift;
    rect.top = metrics.by;
    rect.bottom = metrics.by + Scaled(kButtonHeight);
    return rect;
}

} // namespace controls
