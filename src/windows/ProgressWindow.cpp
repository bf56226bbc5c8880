#include "windows/ProgressWindow.h"

#include <algorithm>

#include "ui/Fonts.h"
#include "utils/UniqueHandle.h"

namespace windows {
namespace {

constexpr UINT_PTR kTimer = 1;
constexpr UINT_PTR kShowTimer = 2;
constexpr UINT kTickMs = 15;
constexpr BYTE kOpacity = 192;
constexpr COLORREF kBack = RGB(248, 248, 248);
constexpr COLORREF kLight = RGB(204, 204, 204);
constexpr COLORREF kDark = RGB(51, 51, 51);
constexpr int kCellLefts[] = {1, 8, 15, 22, 29};
constexpr int kCellWidth = 6;

} // namespace

bool ProgressWindow::Begin(HWND owner) {
    if (!Exists()) {
        ui::WindowClassInfo windowClass;
        windowClass.name = L"ProgressWindow";
        windowClass.background = nullptr;
        ui::WindowCreateInfo info;
        info.exStyle = WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOPMOST;
        info.style = WS_POPUP;
        info.x = 0;
        info.y = 0;
        dpi_ = std::max(USER_DEFAULT_SCREEN_DPI, ui::ScreenDpi());
        info.width = Scaled(kWidth);
        info.height = Scaled(kHeight);
        info.parent = owner;
        if (!Create(windowClass, info)) {
            return false;
        }
        SetLayeredWindowAttributes(Handle(), 0, kOpacity, LWA_ALPHA);
    }
    if (!IsShown()) {
        SetTimer(Handle(), kShowTimer, kShowDelayMs, nullptr);
    }
    return true;
}

void ProgressWindow::End() {
    if (!Exists()) {
        return;
    }
    KillTimer(Handle(), kShowTimer);
    KillTimer(Handle(), kTimer);
    ShowWindow(Handle(), SW_HIDE);
}

void ProgressWindow::Show() {
    KillTimer(Handle(), kShowTimer);
    step_ = 0;
    reversed_ = false;
    FollowCursor();
    SetTimer(Handle(), kTimer, kTickMs, nullptr);
}

void ProgressWindow::FollowCursor() {
    POINT cursor{};
    if (!GetCursorPos(&cursor)) {
        return;
    }
    const int below = GetSystemMetrics(SM_CYCURSOR) + 1;
    SetWindowPos(Handle(), HWND_TOPMOST, cursor.x, cursor.y + below, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(Handle(), nullptr, FALSE);
}

void ProgressWindow::Paint(HDC dc) {
    if (++step_ >= static_cast<unsigned>(kWidth)) {
        step_ = 0;
        reversed_ = !reversed_;
    }
    // Drawn off screen and copied at once, so that the strip never flickers.
    const utils::UniqueMemoryDC memory(CreateCompatibleDC(dc));
    const int width = Scaled(kWidth);
    const int height = Scaled(kHeight);
    const utils::UniqueBitmap bitmap(CreateCompatibleBitmap(dc, width, height));
    if (!memory || !bitmap) {
        return;
    }
    const HGDIOBJ previous = SelectObject(memory.Get(), bitmap.Get());
    const utils::UniqueBrush back(CreateSolidBrush(kBack));
    const utils::UniqueBrush light(CreateSolidBrush(kLight));
    const utils::UniqueBrush dark(CreateSolidBrush(kDark));
    RECT whole = {0, 0, width, height};
    FillRect(memory.Get(), &whole, back.Get());
    for (int left : kCellLefts) {
        const bool isLight = reversed_ ? left <= static_cast<int>(step_) : left >= static_cast<int>(step_);
        RECT cell = {Scaled(left), Scaled(1), Scaled(left + kCellWidth), Scaled(kHeight - 1)};
        FillRect(memory.Get(), &cell, isLight ? light.Get() : dark.Get());
    }
    BitBlt(dc, 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
    SelectObject(memory.Get(), previous);
}

void ProgressWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_TIMER:
        if (wParam == kTimer) {
            FollowCursor();
            handled = true;
        } else if (wParam == kShowTimer) {
            Show();
            handled = true;
        }
        return;
    case WM_ERASEBKGND:
        result = 1;
        handled = true;
        return;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(Handle(), &paint);
        Paint(dc);
        EndPaint(Handle(), &paint);
        handled = true;
        return;
    }
    case WM_DESTROY:
        KillTimer(Handle(), kShowTimer);
        KillTimer(Handle(), kTimer);
        handled = true;
        return;
    default:
        return;
    }
}

} // namespace windows
