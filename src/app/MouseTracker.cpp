#include "app/MouseTracker.h"

#include <cmath>
#include <cstdlib>

#include "app/AppMessages.h"
#include "capture/ExceptionsList.h"
#include "capture/WindowQueries.h"
#include "settings/Settings.h"
#include "utils/WindowHelpers.h"

namespace app {
namespace {

constexpr USHORT kUsagePageGeneric = 1;
constexpr USHORT kUsageMouse = 2;
constexpr double kDragDistance = 10.0;
constexpr LONG kDoubleClickDistance = 3;

// The window's client area in screen coordinates; false when it is gone.
bool ClientRectOnScreen(HWND window, RECT& rect) {
    if (!GetClientRect(window, &rect)) {
        return false;
    }
    // Passing both corners as two points in one call keeps left and right in order for a mirrored
    // window.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return true;
}

PointerRecord RecordNow() {
    PointerRecord record;
    GetCursorPos(&record.point);
    record.tick = GetTickCount();
    return record;
}

} // namespace

Gesture ClassifyRelease(const PointerRecord& down, const PointerRecord& up, PointerRecord& lastClick,
                        DWORD doubleClickTime) {
    const double dx = static_cast<double>(up.point.x) - down.point.x;
    const double dy = static_cast<double>(up.point.y) - down.point.y;
    // A move of 6 by 8 pixels is exactly 10 and still counts as a click; 7 by 8 is a drag.
    if (std::sqrt(dx * dx + dy * dy) > kDragDistance) {
        lastClick.tick = 0;
        return Gesture::Drag;
    }
    // Time and distance are measured from release to release. Each axis may differ by at most 2
    // pixels, and the unsigned tick difference survives a wrap of the counter.
    if (lastClick.tick != 0 && up.tick - lastClick.tick < doubleClickTime &&
        std::labs(up.point.x - lastClick.point.x) < kDoubleClickDistance &&
        std::labs(up.point.y - lastClick.point.y) < kDoubleClickDistance) {
        lastClick.tick = 0;
        return Gesture::DoubleClick;
    }
    lastClick = up;
    return Gesture::None;
}

bool MouseTracker::Start(HWND window) {
    RAWINPUTDEVICE device{kUsagePageGeneric, kUsageMouse, RIDEV_INPUTSINK, window};
    if (!RegisterRawInputDevices(&device, 1, sizeof(device))) {
        return false;
    }
    window_ = window;
    return true;
}

void MouseTracker::Stop() {
    if (window_ == nullptr) {
        return;
    }
    RAWINPUTDEVICE device{kUsagePageGeneric, kUsageMouse, RIDEV_REMOVE, nullptr};
    RegisterRawInputDevices(&device, 1, sizeof(device));
    window_ = nullptr;
    tracked_ = nullptr;
}

void MouseTracker::OnRawButtons(USHORT buttonFlags) {
    if (window_ == nullptr) {
        return;
    }
    // Raw input reports the physical buttons, so the user's swapped setting has to be applied
    // here.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    const USHORT downFlag = swapped ? RI_MOUSE_RIGHT_BUTTON_DOWN : RI_MOUSE_LEFT_BUTTON_DOWN;
    const USHORT upFlag = swapped ? RI_MOUSE_RIGHT_BUTTON_UP : RI_MOUSE_LEFT_BUTTON_UP;
    if ((buttonFlags & downFlag) != 0) {
        OnButtonDown(RecordNow());
    } else if ((buttonFlags & upFlag) != 0) {
        OnButtonUp(RecordNow());
    }
}

void MouseTracker::SetPaused(bool paused) {
    paused_ = paused;
    tracked_ = nullptr;
    lastClick_ = PointerRecord{};
}

void MouseTracker::OnButtonDown(const PointerRecord& record) {
    tracked_ = nullptr;
    if (paused_) {
        return;
    }
    HWND window = capture::WindowAtPoint(record.point.x, record.point.y);
    if (window == nullptr || capture::IsExcluded(window, settings::GetSettings().useSmartDetection)) {
        return;
    }
    RECT rect;
    if (ClientRectOnScreen(window, rect) && PtInRect(&rect, record.point)) {
        tracked_ = window;
        trackedRect_ = rect;
        down_ = record;
    }
}

void MouseTracker::OnButtonUp(const PointerRecord& record) {
    if (tracked_ == nullptr || !IsWindow(tracked_)) {
        return;
    }
    if (settings::GetSettings().useSmartDetection && tracked_ != utils::FocusedWindow()) {
        return;
    }
    RECT rect;
    if (!ClientRectOnScreen(tracked_, rect) || !EqualRect(&rect, &trackedRect_) || !PtInRect(&rect, record.point)) {
        return;
    }
    switch (ClassifyRelease(down_, record, lastClick_, GetDoubleClickTime())) {
    case Gesture::Drag:
        PostMessageW(window_, app::UWM_SELECTION_DRAGGED, 0, 0);
        break;
    case Gesture::DoubleClick:
        PostMessageW(window_, app::UWM_SELECTION_DOUBLE_CLICKED, 0, 0);
        break;
    case Gesture::None:
        break;
    }
}

} // namespace app
