#pragma once
// What the screen showed at one moment, kept in memory only.
#include <windows.h>

#include <cstdint>

#include "capture/Picture.h"
#include "utils/UniqueHandle.h"

namespace capture {

// The rectangle between the pixel where a drag began and the one where it
// ended, both included, whichever way the drag went.
[[nodiscard]] RECT DragRect(POINT from, POINT to);

// The virtual screen (every monitor) in screen pixels.
[[nodiscard]] RECT VirtualScreenRect();

// A 32-bit top-down DIB section that covers a rectangle of the screen. Its
// pixels are blue, green, red and a fourth byte that BitBlt leaves zero.
class ScreenImage {
public:
    ScreenImage() = default;
    ScreenImage(const ScreenImage&) = delete;
    ScreenImage& operator=(const ScreenImage&) = delete;

    // A black image of `bounds` (screen pixels); false when the rectangle is empty or memory is short.
    [[nodiscard]] bool Allocate(const RECT& bounds);
    // The whole virtual screen as it is now, taken at once.
    [[nodiscard]] bool TakeVirtualScreen();
    void Reset();

    [[nodiscard]] bool Valid() const { return bits_ != nullptr; }
    [[nodiscard]] const RECT& Bounds() const { return bounds_; }
    [[nodiscard]] int Width() const { return bounds_.right - bounds_.left; }
    [[nodiscard]] int Height() const { return bounds_.bottom - bounds_.top; }
    [[nodiscard]] HBITMAP Bitmap() const { return bitmap_.Get(); }
    // Row `y` of the image (0 the top one); null when out of range.
    [[nodiscard]] uint32_t* Row(int y) const;

    // The pixels under `screenRect` (screen pixels), clipped to the image,
    // with the clipped rectangle as the picture's place. False when nothing is left.
    [[nodiscard]] bool Cut(const RECT& screenRect, Picture& picture) const;

private:
    utils::UniqueBitmap bitmap_;
    uint32_t* bits_ = nullptr; // inside bitmap_
    RECT bounds_{};
};

} // namespace capture
