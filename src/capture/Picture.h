#pragma once
// A picture to read text from: a region of the screen or the picture on the clipboard.
#include <windows.h>

#include <cstdint>
#include <vector>

namespace capture {

enum class PictureFormat {
    None,
    // `bytes` holds width * height 32-bit pixels, top-down rows, blue, green, red and a fourth byte that means nothing.
    Pixels,
    // `bytes` is a clipboard DIB block as it was (header, masks or palette, and bits), not yet checked.
    Dib,
    // `bytes` is the PNG file the clipboard held, not yet checked.
    Png,
};

struct Picture {
    PictureFormat format = PictureFormat::None;
    int width = 0;  // Pixels only
    int height = 0; // Pixels only
    std::vector<uint8_t> bytes;
    // Where the region was, in screen pixels; empty for a picture of the clipboard.
    RECT screen{};
};

} // namespace capture
