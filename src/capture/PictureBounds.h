#pragma once
// Pictures taken for text recognition: the clipboard's DIBs and PNGs checked
// before anything is allocated for them, one cap on their size, and the BMP
// files that are sent to the recognizer.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "capture/Picture.h"

namespace capture {

// The most pixels a picture sent for recognition may have. The local engine
// reads up to the same number (OCR_MAX_PIXELS in scripts/local-engine.py); the
// program's cap must stay at or below the engine's.
inline constexpr uint64_t kMaxPicturePixels = 4096ull * 4096ull;

// The colour-space tags of a V5 header as numbers ('sRGB', 'MBED', 'LINK'):
// the headers' multi-character constants warn.
inline constexpr DWORD kColourSpaceSrgb = 0x73524742;
inline constexpr DWORD kProfileEmbedded = 0x4D424544;
inline constexpr DWORD kProfileLinked = 0x4C494E4B;

enum class PictureCheck {
    Ok,
    // Not a picture the program reads: a header it does not know, fields that
    // contradict each other, or more data claimed than the block holds.
    Malformed,
    // Over kMaxPicturePixels.
    TooLarge,
};

// Where the parts of a checked DIB lie in its block.
struct DibLayout {
    int width = 0;
    int height = 0; // rows, whichever way they run
    bool topDown = false;
    WORD bitCount = 0;
    DWORD headerSize = 0;
    // The three BI_BITFIELDS masks that follow a 40-byte header, or 0.
    DWORD maskBytes = 0;
    DWORD paletteBytes = 0;
    size_t bitsOffset = 0;
    size_t bitsBytes = 0;
};

// A CF_DIB or CF_DIBV5 block of `blockSize` bytes (GlobalSize of its memory):
// BITMAPINFOHEADER, V2 to V5 headers; BI_RGB at 1, 4, 8, 16, 24 or 32 bits, or
// BI_BITFIELDS at 16 or 32; palettes; rows bottom-up or top-down.
[[nodiscard]] PictureCheck CheckDib(const void* block, size_t blockSize, DibLayout& layout);

// The signature and header chunk of a PNG (the registered clipboard format
// "PNG"); its pixels are the recognizer's to decode.
[[nodiscard]] PictureCheck CheckPng(const void* data, size_t size, int& width, int& height);

// The bytes of a BMP file holding a DIB that CheckDib accepted: its header,
// masks, palette and rows, without what follows them in the block (a colour
// profile is not carried over).
[[nodiscard]] std::string BmpFromDib(const void* block, const DibLayout& layout);

// The bytes of an 8-bit grey BMP file of 32-bit screen pixels (blue, green,
// red, unused byte), `stride` bytes from one row to the next, the top row
// first. False for an empty picture or one over kMaxPicturePixels.
[[nodiscard]] bool GreyBmpFromScreen(const void* pixels, int width, int height, size_t stride, std::string& bmp);

// The file the recognizer gets for a picture, checked before it is made: a region's pixels as an 8-bit grey
// BMP, a clipboard DIB as a BMP, a PNG as it came; `png` tells which kind of file `file` holds.
[[nodiscard]] PictureCheck PictureFile(const Picture& picture, std::string& file, bool& png);

} // namespace capture
