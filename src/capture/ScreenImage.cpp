#include "capture/ScreenImage.h"

#include <algorithm>
#include <cstring>

namespace capture {

RECT DragRect(POINT from, POINT to) {
    return RECT{std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1, std::max(from.y, to.y) + 1};
}

RECT VirtualScreenRect() {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return RECT{left, top, left + GetSystemMetrics(SM_CXVIRTUALSCREEN), top + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool ScreenImage::Allocate(const RECT& bounds) {
    Reset();
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) {
        return false;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = bounds.right - bounds.left;
    // Negative: the first row is the top one.
    info.bmiHeader.biHeight = -(bounds.bottom - bounds.top);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap_ || bits == nullptr) {
        bitmap_.Reset();
        return false;
    }
    bits_ = static_cast<uint32_t*>(bits);
    bounds_ = bounds;
    return true;
}

bool ScreenImage::TakeVirtualScreen() {
    if (!Allocate(VirtualScreenRect())) {
        return false;
    }
    const utils::ScopedDC screen(nullptr);
    const utils::UniqueMemoryDC memory(CreateCompatibleDC(screen.Get()));
    if (!screen || !memory) {
        Reset();
        return false;
    }
    const utils::ScopedSelectObject select(memory.Get(), bitmap_.Get());
    // CAPTUREBLT takes layered windows too, as the user sees them.
    const bool copied = BitBlt(memory.Get(), 0, 0, Width(), Height(), screen.Get(), bounds_.left, bounds_.top,
                               SRCCOPY | CAPTUREBLT) != FALSE;
    GdiFlush();
    if (!copied) {
        Reset();
    }
    return copied;
}

void ScreenImage::Reset() {
    bitmap_.Reset();
    bits_ = nullptr;
    bounds_ = RECT{};
}

uint32_t* ScreenImage::Row(int y) const {
    if (bits_ == nullptr || y < 0 || y >= Height()) {
        return nullptr;
    }
    return bits_ + static_cast<size_t>(y) * static_cast<size_t>(Width());
}

bool ScreenImage::Cut(const RECT& screenRect, Picture& picture) const {
    RECT clipped{};
    if (bits_ == nullptr || !IntersectRect(&clipped, &screenRect, &bounds_)) {
        return false;
    }
    const int width = clipped.right - clipped.left;
    const int height = clipped.bottom - clipped.top;
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    picture = Picture{};
    picture.format = PictureFormat::Pixels;
    picture.width = width;
    picture.height = height;
    picture.screen = clipped;
    picture.bytes.resize(rowBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = Row(clipped.top - bounds_.top + y) + (clipped.left - bounds_.left);
        std::memcpy(picture.bytes.data() + rowBytes * static_cast<size_t>(y), source, rowBytes);
    }
    return true;
}

} // namespace capture
