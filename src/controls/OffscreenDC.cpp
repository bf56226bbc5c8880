/*
 * Collects drawing in a memory bitmap and transfers it with one blit. Begin builds the context and
 * bitmap, and End blits, restores the old bitmap and frees both. A non-null memory_ marks a
 * running buffer, which a new Begin ends first.
 */
#include "controls/OffscreenDC.h"

namespace controls {

bool OffscreenDC::Begin(HDC target, const RECT* rect) {
    End();
    if (target == nullptr) {
        return false;
    }
    RECT area{};
    if (rect != nullptr) {
        area = *rect;
    } else if (GetClipBox(target, &area) == ERROR) {
        return false;
    }
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) {
        return false;
    }
    HDC memory = CreateCompatibleDC(target);
    if (memory == nullptr) {
        return false;
    }
    // A mirrored target gets a mirrored buffer, so that text and images come out as on the target.
    SetLayout(memory, GetLayout(target));
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    if (bitmap == nullptr) {
        DeleteDC(memory);
        return false;
    }
    target_ = target;
    memory_ = memory;
    bitmap_ = bitmap;
    oldBitmap_ = SelectObject(memory_, bitmap_);
    rect_ = area;
    // For an area starting at (10, 20), logical point (10, 20) lands on bitmap pixel (0, 0), so
    // End can use the same coordinates on both sides.
    SetWindowOrgEx(memory_, area.left, area.top, nullptr);
    return true;
}

void OffscreenDC::End() {
    if (memory_ == nullptr) {
        return;
    }
    BitBlt(target_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, memory_, rect_.left,
           rect_.top, SRCCOPY);
    // A bitmap must be out of its context before it is deleted.
    SelectObject(memory_, oldBitmap_);
    DeleteObject(bitmap_);
    DeleteDC(memory_);
    memory_ = nullptr;
    bitmap_ = nullptr;
    oldBitmap_ = nullptr;
    target_ = nullptr;
}

} // namespace controls
