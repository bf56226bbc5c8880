#pragma once
#include <windows.h>

#include "utils/UniqueHandle.h"

namespace controls {

// Double buffering: drawing goes into a memory bitmap in the target's
// coordinates, and End copies it to the target in one go.
class OffscreenDC {
public:
    OffscreenDC() = default;
    ~OffscreenDC() { End(); }
    OffscreenDC(const OffscreenDC&) = delete;
    OffscreenDC& operator=(const OffscreenDC&) = delete;

    // Starts buffering the rectangle of the target (its clip box when null).
    // False, and nothing to end, when the memory context or bitmap cannot be
    // made or the rectangle is empty.
    [[nodiscard]] bool Begin(HDC target, const RECT* rect = nullptr);
    // Copies the buffer to the target and frees it; a second call does nothing.
    void End();

    // The context to draw into (null before Begin and after End).
    HDC Get() const { return memory_.Get(); }
    const RECT& Rect() const { return rect_; }

private:
    HDC target_ = nullptr; // not owned
    utils::UniqueMemoryDC memory_;
    utils::UniqueBitmap bitmap_;
    HGDIOBJ oldBitmap_ = nullptr; // not owned: the memory context's own, put back before the buffer goes
    RECT rect_{};
};

} // namespace controls
