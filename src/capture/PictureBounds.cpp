#include "capture/PictureBounds.h"

#include <cstring>

namespace capture {
namespace {

constexpr DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr DWORD kV2HeaderSize = 52; // BITMAPINFOHEADER with the RGB masks
constexpr DWORD kV3HeaderSize = 56; // and the alpha mask
constexpr DWORD kMasksSize = 3 * sizeof(DWORD);
constexpr WORD kBmpSignature = 0x4D42; // "BM"
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool KnownHeaderSize(DWORD size) {
    return size == kInfoHeaderSize || size == kV2HeaderSize || size == kV3HeaderSize ||
           size == sizeof(BITMAPV4HEADER) || size == sizeof(BITMAPV5HEADER);
}

bool KnownBitCount(WORD bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The red, green and blue masks must each be set, apart and within the pixel.
bool UsableMasks(const DWORD* masks, WORD bitCount) {
    const uint64_t limit = bitCount == 32 ? 0xFFFFFFFFull : 0xFFFFull;
    return masks[0] != 0 && masks[1] != 0 && masks[2] != 0 && (masks[0] & masks[1]) == 0 &&
           (masks[0] & masks[2]) == 0 && (masks[1] & masks[2]) == 0 && (masks[0] | masks[1] | masks[2]) <= limit;
}

uint32_t BigEndian32(const unsigned char* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

uint64_t RowBytes(uint64_t width, WORD bitCount) {
    return (width * bitCount + 31) / 32 * 4;
}

void AppendFileHeader(std::string& bmp, size_t fileSize, size_t bitsOffset) {
    BITMAPFILEHEADER file{};
    file.bfType = kBmpSignature;
    file.bfSize = static_cast<DWORD>(fileSize);
    file.bfOffBits = static_cast<DWORD>(bitsOffset);
    bmp.append(reinterpret_cast<const char*>(&file), sizeof(file));
}

} // namespace

PictureCheck CheckDib(const void* block, size_t blockSize, DibLayout& layout) {
    layout = DibLayout{};
    if (block == nullptr || blockSize < kInfoHeaderSize) {
        return PictureCheck::Malformed;
    }
    BITMAPINFOHEADER header;
    std::memcpy(&header, block, sizeof(header));
    if (!KnownHeaderSize(header.biSize) || header.biSize > blockSize || header.biPlanes != 1 ||
        !KnownBitCount(header.biBitCount) || header.biWidth <= 0 || header.biHeight == 0 ||
        header.biHeight == INT32_MIN) {
        return PictureCheck::Malformed;
    }
    const uint64_t width = static_cast<uint64_t>(header.biWidth);
    const uint64_t height = header.biHeight < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(header.biHeight))
                                                : static_cast<uint64_t>(header.biHeight);
    if (width * height > kMaxPicturePixels) {
        return PictureCheck::TooLarge;
    }

    uint64_t maskBytes = 0;
    if (header.biCompression == BI_BITFIELDS) {
        if (header.biBitCount != 16 && header.biBitCount != 32) {
            return PictureCheck::Malformed;
        }
        // A 40-byte header is followed by the masks; the later headers hold them.
        maskBytes = header.biSize == kInfoHeaderSize ? kMasksSize : 0;
        if (header.biSize + maskBytes > blockSize) {
            return PictureCheck::Malformed;
        }
        DWORD masks[3];
        std::memcpy(masks, static_cast<const BYTE*>(block) + kInfoHeaderSize, sizeof(masks));
        if (!UsableMasks(masks, header.biBitCount)) {
            return PictureCheck::Malformed;
        }
    } else if (header.biCompression != BI_RGB) {
        // Run-length, JPEG and PNG compression are not read.
        return PictureCheck::Malformed;
    }

    uint64_t colours = header.biClrUsed;
    if (header.biBitCount <= 8) {
        const uint64_t most = 1ull << header.biBitCount;
        if (colours > most) {
            return PictureCheck::Malformed;
        }
        if (colours == 0) {
            colours = most;
        }
    } else if (colours > 256) {
        // An optional palette of a picture with true colours; no producer makes a longer one.
        return PictureCheck::Malformed;
    }
    const uint64_t paletteBytes = colours * sizeof(RGBQUAD);
    const uint64_t bitsOffset = header.biSize + maskBytes + paletteBytes;
    const uint64_t bitsBytes = RowBytes(width, header.biBitCount) * height;
    if (bitsOffset + bitsBytes > blockSize) {
        return PictureCheck::Malformed;
    }
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.topDown = header.biHeight < 0;
    layout.bitCount = header.biBitCount;
    layout.headerSize = header.biSize;
    layout.maskBytes = static_cast<DWORD>(maskBytes);
    layout.paletteBytes = static_cast<DWORD>(paletteBytes);
    layout.bitsOffset = static_cast<size_t>(bitsOffset);
    layout.bitsBytes = static_cast<size_t>(bitsBytes);
    return PictureCheck::Ok;
}

PictureCheck CheckPng(const void* data, size_t size, int& width, int& height) {
    width = 0;
    height = 0;
    // Signature, the header chunk's length and type, its 13 bytes and its check sum.
    constexpr size_t kHeaderEnd = 8 + 8 + 13 + 4;
    if (data == nullptr || size < kHeaderEnd) {
        return PictureCheck::Malformed;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (std::memcmp(bytes, kPngSignature, sizeof(kPngSignature)) != 0 || BigEndian32(bytes + 8) != 13 ||
        std::memcmp(bytes + 12, "IHDR", 4) != 0) {
        return PictureCheck::Malformed;
    }
    const uint32_t pngWidth = BigEndian32(bytes + 16);
    const uint32_t pngHeight = BigEndian32(bytes + 20);
    const unsigned depth = bytes[24];
    const unsigned colourType = bytes[25];
    bool depthFits = false;
    switch (colourType) {
    case 0: // grey
        depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        break;
    case 3: // palette
        depthFits = depth == 1 || depth == 2 || depth == 4 || depth == 8;
        break;
    case 2: // RGB
    case 4: // grey and alpha
    case 6: // RGBA
        depthFits = depth == 8 || depth == 16;
        break;
    default:
        break;
    }
    if (pngWidth == 0 || pngHeight == 0 || pngWidth > INT32_MAX || pngHeight > INT32_MAX || !depthFits ||
        bytes[26] != 0 || bytes[27] != 0 || bytes[28] > 1) {
        return PictureCheck::Malformed;
    }
    if (static_cast<uint64_t>(pngWidth) * pngHeight > kMaxPicturePixels) {
        return PictureCheck::TooLarge;
    }
    width = static_cast<int>(pngWidth);
    height = static_cast<int>(pngHeight);
    return PictureCheck::Ok;
}

std::string BmpFromDib(const void* block, const DibLayout& layout) {
    const size_t dibBytes = layout.bitsOffset + layout.bitsBytes;
    std::string bmp;
    bmp.reserve(sizeof(BITMAPFILEHEADER) + dibBytes);
    AppendFileHeader(bmp, sizeof(BITMAPFILEHEADER) + dibBytes, sizeof(BITMAPFILEHEADER) + layout.bitsOffset);
    const size_t headerAt = bmp.size();
    bmp.append(static_cast<const char*>(block), dibBytes);
    if (layout.headerSize == sizeof(BITMAPV5HEADER)) {
        BITMAPV5HEADER header;
        std::memcpy(&header, bmp.data() + headerAt, sizeof(header));
        if (header.bV5CSType == kProfileEmbedded || header.bV5CSType == kProfileLinked) {
            // The profile stays behind in the block: the file claims none.
            header.bV5CSType = kColourSpaceSrgb;
            header.bV5ProfileData = 0;
            header.bV5ProfileSize = 0;
            std::memcpy(bmp.data() + headerAt, &header, sizeof(header));
        }
    }
    return bmp;
}

bool GreyBmpFromScreen(const void* pixels, int width, int height, size_t stride, std::string& bmp) {
    bmp.clear();
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < static_cast<size_t>(width) * 4 ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPicturePixels) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(RowBytes(static_cast<uint64_t>(width), 8));
    const size_t bitsOffset = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
    const size_t fileSize = bitsOffset + rowBytes * static_cast<size_t>(height);
    bmp.reserve(fileSize);
    AppendFileHeader(bmp, fileSize, bitsOffset);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = width;
    header.biHeight = height; // bottom-up, as every reader takes it
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(rowBytes * static_cast<size_t>(height));
    header.biClrUsed = 256;
    bmp.append(reinterpret_cast<const char*>(&header), sizeof(header));
    for (int level = 0; level < 256; ++level) {
        const RGBQUAD grey = {static_cast<BYTE>(level), static_cast<BYTE>(level), static_cast<BYTE>(level), 0};
        bmp.append(reinterpret_cast<const char*>(&grey), sizeof(grey));
    }

    std::string row(rowBytes, '\0');
    for (int y = height - 1; y >= 0; --y) {
        const BYTE* source = static_cast<const BYTE*>(pixels) + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const BYTE* pixel = source + static_cast<size_t>(x) * 4;
            // ITU-R BT.601 weights in 1/256ths, which add up to 256: white stays 255.
            row[static_cast<size_t>(x)] = static_cast<char>((29 * pixel[0] + 150 * pixel[1] + 77 * pixel[2]) >> 8);
        }
        bmp.append(row);
    }
    return true;
}

PictureCheck PictureFile(const Picture& picture, std::string& file, bool& png) {
    file.clear();
    png = picture.format == PictureFormat::Png;
    switch (picture.format) {
    case PictureFormat::Pixels: {
        const uint64_t pixels = static_cast<uint64_t>(picture.width) * static_cast<uint64_t>(picture.height);
        if (pixels > kMaxPicturePixels) {
            return PictureCheck::TooLarge;
        }
        if (picture.width <= 0 || picture.height <= 0 || picture.bytes.size() / 4 < pixels) {
            return PictureCheck::Malformed;
        }
        return GreyBmpFromScreen(picture.bytes.data(), picture.width, picture.height,
                                 static_cast<size_t>(picture.width) * 4, file)
                   ? PictureCheck::Ok
                   : PictureCheck::Malformed;
    }
    case PictureFormat::Dib: {
        DibLayout layout;
        const PictureCheck check = CheckDib(picture.bytes.data(), picture.bytes.size(), layout);
        if (check == PictureCheck::Ok) {
            file = BmpFromDib(picture.bytes.data(), layout);
        }
        return check;
    }
    case PictureFormat::Png: {
        int width = 0;
        int height = 0;
        const PictureCheck check = CheckPng(picture.bytes.data(), picture.bytes.size(), width, height);
        if (check == PictureCheck::Ok) {
            file.assign(reinterpret_cast<const char*>(picture.bytes.data()), picture.bytes.size());
        }
        return check;
    }
    case PictureFormat::None:
        break;
    }
    return PictureCheck::Malformed;
}

} // namespace capture
