#include "controls/OffscreenDC.h"

#include <utility>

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
    utils::UniqueMemoryDC memory(CreateCompatibleDC(target));
    if (!memory) {
        return false;
    }
    // A mirrored target gets a mirrored buffer, so that text and images come out as on the target.
    SetLayout(memory.Get(), GetLayout(target));
    utils::UniqueBitmap bitmap(CreateCompatibleBitmap(target, width, height));
    if (!bitmap) {
        return false;
    }
    target_ = target;
    memory_ = std::move(memory);
    bitmap_ = std::move(bitmap);
    oldBitmap_ = SelectObject(memory_.Get(), bitmap_.Get());
    rect_ = area;
    SetWindowOrgEx(memory_.Get(), area.left, area.top, nullptr);
    return true;
}

void OffscreenDC::End() {
    if (!memory_) {
        return;
    }
    BitBlt(target_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, memory_.Get(),
           rect_.left, rect_.top, SRCCOPY);
    SelectObject(memory_.Get(), oldBitmap_);
    bitmap_.Reset();
    memory_.Reset();
    oldBitmap_ = nullptr;
    target_ = nullptr;
}

} // namespace controls
