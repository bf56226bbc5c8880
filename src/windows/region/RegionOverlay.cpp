#include "windows/region/RegionOverlay.h"

#include <cstdlib>
#include <utility>

#include "controls/OffscreenDC.h"
#include "utils/UniqueHandle.h"

namespace windows {
namespace {

// The frame drawn around the selection, outside its pixels, so that what is read stays as it was.
constexpr COLORREF kFrameColour = RGB(0, 120, 215);

// Every colour at half its brightness: the fourth byte stays zero.
void Dim(const capture::ScreenImage& from, capture::ScreenImage& to) {
    for (int y = 0; y < from.Height(); ++y) {
        const uint32_t* source = from.Row(y);
        uint32_t* target = to.Row(y);
        for (int x = 0; x < from.Width(); ++x) {
            target[x] = (source[x] >> 1) & 0x007F7F7Fu;
        }
    }
}

// Copies the part `rect` (window coordinates, which are the image's) of `image` into `dc`.
void Blit(HDC dc, HDC memory, const capture::ScreenImage& image, const RECT& rect) {
    const utils::ScopedSelectObject select(memory, image.Bitmap());
    BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory, rect.left, rect.top,
           SRCCOPY);
}

} // namespace

RegionOverlay::RegionOverlay(Done done) : done_(std::move(done)) {}

RegionOverlay::~RegionOverlay() {
    // The handlers must see the destruction: the foreground goes back.
    ending_ = true;
    Destroy();
}

bool RegionOverlay::Begin(HWND owner) {
    if (Exists()) {
        return false;
    }
    pressed_ = false;
    dragging_ = false;
    ending_ = false;
    previousForeground_ = GetForegroundWindow();
    if (!screen_.TakeVirtualScreen() || !dimmed_.Allocate(screen_.Bounds())) {
        screen_.Reset();
        return false;
    }
    Dim(screen_, dimmed_);

    ui::WindowClassInfo windowClass;
    windowClass.name = L"RegionOverlay";
    windowClass.background = nullptr;
    windowClass.cursor = LoadCursorW(nullptr, IDC_CROSS);
    ui::WindowCreateInfo info;
    info.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    info.style = WS_POPUP;
    info.title = L"Linguarist region";
    const RECT& bounds = screen_.Bounds();
    info.x = bounds.left;
    info.y = bounds.top;
    info.width = bounds.right - bounds.left;
    info.height = bounds.bottom - bounds.top;
    info.parent = owner;
    if (!Create(windowClass, info)) {
        screen_.Reset();
        dimmed_.Reset();
        return false;
    }
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
    SetFocus(Handle());
    UpdateWindow(Handle());
    return true;
}

void RegionOverlay::Cancel() {
    if (Exists()) {
        End(false);
    }
}

RECT RegionOverlay::Selection() const {
    if (!dragging_) {
        return RECT{};
    }
    return capture::DragRect(from_, to_);
}

RECT RegionOverlay::SelectionArea() const {
    RECT area = Selection();
    if (IsRectEmpty(&area)) {
        return area;
    }
    // Window coordinates, with the frame's pixel on every side.
    OffsetRect(&area, -screen_.Bounds().left, -screen_.Bounds().top);
    InflateRect(&area, 1, 1);
    return area;
}

POINT RegionOverlay::ToScreen(LPARAM lParam) const {
    // Signed: on a monitor left of or above the main one the coordinates are negative.
    const POINT client{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    return POINT{client.x + screen_.Bounds().left, client.y + screen_.Bounds().top};
}

void RegionOverlay::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    handled = true;
    switch (message) {
    case WM_ERASEBKGND:
        // Every pixel is painted from the buffer.
        result = 1;
        return;
    case WM_PAINT:
        OnPaint();
        return;
    case WM_LBUTTONDOWN:
        OnButtonDown(ToScreen(lParam));
        return;
    case WM_MOUSEMOVE:
        OnMouseMove(ToScreen(lParam));
        return;
    case WM_LBUTTONUP:
        OnButtonUp(ToScreen(lParam));
        return;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // Ended at the release, so that it does not reach the window underneath (a context menu there).
        return;
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        End(false);
        return;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            End(false);
        }
        return;
    case WM_CAPTURECHANGED:
        // Another window took the mouse in the middle of a drag.
        if (pressed_ && reinterpret_cast<HWND>(lParam) != Handle()) {
            End(false);
        }
        return;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE && !ending_) {
            End(false);
        }
        handled = false;
        return;
    case WM_CANCELMODE:
        End(false);
        handled = false;
        return;
    case WM_DESTROY:
        // Destroyed from outside (the program ends): as a cancel.
        if (!ending_) {
            ending_ = true;
            if (done_) {
                done_(nullptr);
            }
        }
        screen_.Reset();
        dimmed_.Reset();
        return;
    default:
        handled = false;
        return;
    }
}

void RegionOverlay::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    if (dc == nullptr) {
        return;
    }
    controls::OffscreenDC buffer;
    const utils::UniqueMemoryDC memory(CreateCompatibleDC(dc));
    if (memory && buffer.Begin(dc, &paint.rcPaint)) {
        Blit(buffer.Get(), memory.Get(), dimmed_, paint.rcPaint);
        const RECT area = SelectionArea();
        if (!IsRectEmpty(&area)) {
            RECT inside = area;
            InflateRect(&inside, -1, -1);
            Blit(buffer.Get(), memory.Get(), screen_, inside);
            const utils::UniqueBrush frame(CreateSolidBrush(kFrameColour));
            FrameRect(buffer.Get(), &area, frame.Get());
        }
        buffer.End();
    }
    EndPaint(Handle(), &paint);
}

void RegionOverlay::OnButtonDown(POINT screen) {
    pressed_ = true;
    dragging_ = false;
    from_ = screen;
    to_ = screen;
    SetCapture(Handle());
}

void RegionOverlay::OnMouseMove(POINT screen) {
    if (!pressed_ || (screen.x == to_.x && screen.y == to_.y)) {
        return;
    }
    const RECT before = SelectionArea();
    to_ = screen;
    // A drag begins once the pointer leaves the system's drag box around the press.
    if (!dragging_ && (std::labs(to_.x - from_.x) > GetSystemMetrics(SM_CXDRAG) ||
                       std::labs(to_.y - from_.y) > GetSystemMetrics(SM_CYDRAG))) {
        dragging_ = true;
    }
    // Only what changed is drawn again: the old rectangle goes dim, the new one shows.
    const RECT after = SelectionArea();
    InvalidateRect(Handle(), &before, FALSE);
    InvalidateRect(Handle(), &after, FALSE);
    UpdateWindow(Handle());
}

void RegionOverlay::OnButtonUp(POINT screen) {
    if (!pressed_) {
        return;
    }
    OnMouseMove(screen);
    End(dragging_);
}

void RegionOverlay::End(bool chosen) {
    if (ending_ || !Exists()) {
        return;
    }
    ending_ = true;
    capture::Picture picture;
    const bool cut = chosen && screen_.Cut(Selection(), picture);
    if (GetCapture() == Handle()) {
        ReleaseCapture();
    }
    // Hidden before it goes (a visible top-level window can take long to destroy), and the foreground back first.
    ShowWindow(Handle(), SW_HIDE);
    if (previousForeground_ != nullptr && IsWindow(previousForeground_)) {
        SetForegroundWindow(previousForeground_);
    }
    Destroy();
    if (done_) {
        done_(cut ? &picture : nullptr);
    }
}

} // namespace windows
