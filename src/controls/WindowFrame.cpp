#include "controls/WindowFrame.h"

#include <commctrl.h>
#include <versionhelpers.h>
#include <windowsx.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "controls/Drawing.h"
#include "controls/OffscreenDC.h"
#include "controls/SkinRecords.h"
#include "ui/Fonts.h"
#include "utils/UniqueHandle.h"

namespace controls {

namespace {

using skins::AttachSkin;
using skins::DetachSkin;
using skins::RecordOf;

constexpr wchar_t kWindowSkin[] = L"TWINDOW";
// The subclass id of the frame, apart from the control skins' and other subclasses.
constexpr UINT_PTR kWindowSkinId = 0x5457;

// The theme messages that draw a caption and a frame of their own over ours.
constexpr UINT kThemeDrawCaption = 174;
constexpr UINT kThemeDrawFrame = 175;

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

LRESULT CALLBACK WindowSkinProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    WindowRecord& record = *reinterpret_cast<WindowRecord*>(data);
    switch (message) {
    case WM_DESTROY:
        DetachWindowFrame(window);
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

} // namespace

bool AttachWindowFrame(HWND window) {
    if (!AttachSkin<WindowRecord>(window, kWindowSkin, WindowSkinProc, kWindowSkinId)) {
        return false;
    }
    SetFrameRegion(window);
    if (IsWindowVisible(window)) {
        InvalidateFrame(window);
    }
    return true;
}

void DetachWindowFrame(HWND window) {
    if (RecordOf<WindowRecord>(window, kWindowSkin) == nullptr) {
        return;
    }
    SetWindowRgn(window, nullptr, IsWindowVisible(window));
    DetachSkin<WindowRecord>(window, kWindowSkin, WindowSkinProc, kWindowSkinId);
    if (IsWindowVisible(window)) {
        InvalidateFrame(window);
    }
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
