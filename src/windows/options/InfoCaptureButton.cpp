#include "windows/options/InfoCaptureButton.h"

#include <string>

#include "capture/WindowQueries.h"
#include "utils/UniqueHandle.h"
#include "utils/WindowHelpers.h"

namespace windows {

void InfoCaptureButton::ProcessMessage(UINT message, WPARAM, LPARAM lParam, LRESULT&, bool&) {
    // The button's own procedure still gets every message: it draws itself pressed and released.
    switch (message) {
    case WM_LBUTTONDOWN:
        SetCapture(Handle());
        previousCursor_ = SetCursor(LoadCursorW(nullptr, IDC_CROSS));
        capturing_ = true;
        break;
    case WM_MOUSEMOVE:
        if (capturing_) {
            OnMouseMove();
        }
        break;
    case WM_LBUTTONUP:
    case WM_DESTROY:
        if (capturing_) {
            EndCapture(true);
        }
        break;
    case WM_CAPTURECHANGED:
        // Taken away (Alt+Tab, another program's capture): no release will come to end it.
        if (capturing_ && reinterpret_cast<HWND>(lParam) != Handle()) {
            EndCapture(false);
        }
        break;
    default:
        break;
    }
}

void InfoCaptureButton::OnMouseMove() {
    // Keeps the cross-hair while the button's own handling would put the arrow back.
    SetCursor(LoadCursorW(nullptr, IDC_CROSS));
    POINT cursor{};
    GetCursorPos(&cursor);
    HWND window = capture::WindowAtPoint(cursor.x, cursor.y);
    if (window == nullptr || !IsWindow(window) || window == highlighted_) {
        return;
    }
    if (highlighted_ != nullptr) {
        HighlightWindow(highlighted_);
    }
    HighlightWindow(window);
    highlighted_ = window;
    std::wstring className;
    if (!utils::WindowClassName(window, className) || className.empty()) {
        return;
    }
    std::wstring program;
    static_cast<void>(capture::ProgramNameOfWindow(window, program));
    capturedClass_ = std::move(className);
    capturedProgram_ = std::move(program);
    SendMessageW(GetParent(Handle()), UWM_CAPTURE_REPORT, 0, 0);
}

void InfoCaptureButton::EndCapture(bool release) {
    capturing_ = false;
    if (highlighted_ != nullptr) {
        if (IsWindow(highlighted_)) {
            HighlightWindow(highlighted_);
        }
        highlighted_ = nullptr;
    }
    SetCursor(previousCursor_);
    if (release) {
        ReleaseCapture();
    }
}

void InfoCaptureButton::HighlightWindow(HWND window) {
    const utils::ScopedWindowDC dc(window);
    if (!dc) {
        return;
    }
    RECT frame{};
    GetWindowRect(window, &frame);
    OffsetRect(&frame, -frame.left, -frame.top);
    InflateRect(&frame, -1, -1);
    const utils::UniquePen pen(CreatePen(PS_SOLID, 3, RGB(0, 0, 0)));
    const utils::ScopedSelectObject selectedPen(dc.Get(), pen.Get());
    const utils::ScopedSelectObject selectedBrush(dc.Get(), GetStockObject(NULL_BRUSH));
    const int oldMode = SetROP2(dc.Get(), R2_NOTXORPEN);
    const int oldBackground = SetBkMode(dc.Get(), TRANSPARENT);
    Rectangle(dc.Get(), frame.left, frame.top, frame.right, frame.bottom);
    SetBkMode(dc.Get(), oldBackground);
    SetROP2(dc.Get(), oldMode);
}

} // namespace windows
