/*
 * Exercises the checks a picture passes before it is used: DIB and PNG headers are compared with
 * the bytes that are there and with a cap of 4096 x 4096 pixels, and accepted pictures become file
 * bytes. MakeDib and Png build the input, wrong on purpose where a case asks for it, and tables
 * pair inputs with Ok, Malformed or TooLarge. CheckDib comes before BmpFromDib, which works from
 * the DibLayout that the check fills. The last test takes the same kinds of input through
 * PictureFile.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "capture/PictureBounds.h"

namespace {

using capture::DibLayout;
using capture::PictureCheck;

// A DIB block as a clipboard holds it, built field by field.
struct DibFields {
    DWORD headerSize = sizeof(BITMAPINFOHEADER);
    // Three pixels of 24 bits take 9 bytes, padded to 12, so even the default picture has row
    // padding; the whole block is 40 + 2 x 12 = 64 bytes.
    LONG width = 3;
    LONG height = 2;
    WORD planes = 1;
    WORD bitCount = 24;
    DWORD compression = BI_RGB;
    DWORD coloursUsed = 0;
    // Written after a 40-byte header, or into a later header's mask fields.
    std::vector<DWORD> masks;
    // Palette entries written; -1: as many as the header calls for.
    int paletteEntries = -1;
    // Added to (or, negative, taken from) the block's true size.
    int blockSlack = 0;
    // Reaches the block only with a V4 or V5 header: the 40-byte header ends before this field.
    DWORD colourSpace = capture::kColourSpaceSrgb;
};

// DIB rows are padded to whole 32-bit words: width 33 at 1 bit gives (33 + 31) / 32 = 2 words, so
// 8 bytes. A negative width would turn into a huge size here, so callers pass zero or more.
size_t RowBytes(LONG width, WORD bits) {
    return (static_cast<size_t>(width) * bits + 31) / 32 * 4;
}

// Lays the block out as header, masks, palette, rows, slack. The header states what the fields say
// while the bytes after it can be fewer, which is how a case makes a header claim more than the
// block holds.
std::string MakeDib(const DibFields& fields) {
    std::string block(fields.headerSize, '\0');
    // The 40-byte info header and the V4 header are prefixes of the V5 one, so one struct is
    // filled and only headerSize bytes of it are copied.
    BITMAPV5HEADER header{};
    header.bV5Size = fields.headerSize;
    header.bV5Width = fields.width;
    header.bV5Height = fields.height;
    header.bV5Planes = fields.planes;
    header.bV5BitCount = fields.bitCount;
    header.bV5Compression = fields.compression;
    header.bV5ClrUsed = fields.coloursUsed;
    header.bV5CSType = fields.colourSpace;
    if (fields.headerSize > sizeof(BITMAPINFOHEADER)) {
        for (size_t i = 0; i < fields.masks.size() && i < 4; ++i) {
            (&header.bV5RedMask)[i] = fields.masks[i];
        }
    }
    std::memcpy(block.data(), &header, std::min<size_t>(fields.headerSize, sizeof(header)));
    // A 40-byte header has no mask fields, so the masks follow it and push the rows back: with
    // three masks and no palette they start at 40 + 12 = 52.
    if (fields.headerSize == sizeof(BITMAPINFOHEADER)) {
        block.append(reinterpret_cast<const char*>(fields.masks.data()), fields.masks.size() * sizeof(DWORD));
    }
    int entries = fields.paletteEntries;
    if (entries < 0) {
        entries = fields.bitCount <= 8 && fields.coloursUsed == 0 ? 1 << fields.bitCount
                                                                  : static_cast<int>(fields.coloursUsed);
    }
    for (int i = 0; i < entries; ++i) {
        const RGBQUAD colour = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 7, 0};
        block.append(reinterpret_cast<const char*>(&colour), sizeof(colour));
    }
    // A negative height means top-down rows, so only its size counts. Widths of zero or less get
    // no rows, and the clamp below keeps RowBytes from being handed a negative one.
    const size_t rows = fields.width > 0 ? static_cast<size_t>(std::abs(fields.height)) : 0;
    for (size_t y = 0; y < rows * RowBytes(std::max<LONG>(fields.width, 0), fields.bitCount); ++y) {
        // The first bytes are 11, 48, 85, so an offset one byte too far would not read the 11 that
        // the test looks for.
        block.push_back(static_cast<char>(y * 37 + 11));
    }
    if (fields.blockSlack < 0) {
        block.resize(block.size() - static_cast<size_t>(-fields.blockSlack));
    } else {
        block.append(static_cast<size_t>(fields.blockSlack), '\x5A');
    }
    return block;
}

struct DibCase {
    const char* name;
    DibFields fields;
    PictureCheck expected;
};

// Starts from the default 3 x 2 picture at 24 bits, so a case names only what differs. The lambdas
// convert to the plain function pointer because they capture nothing.
DibFields With(void (*change)(DibFields&)) {
    DibFields fields;
    change(fields);
    return fields;
}

// Accepted shapes come first, then refused ones. The table holds fields, not blocks: MakeDib runs
// in the test's loop, so the 2 MiB of rows in the cap case (4096 rows of 512 bytes) live for one
// turn only. The palette case writes 255 of the 256 colours its header calls for, 4 bytes short.
// The last case has 16,777,217 x 1 pixels, one more than 4096 x 4096.
const DibCase kDibCases[] = {
    {"info header, 24 bits", {}, PictureCheck::Ok},
    {"info header, 32 bits, top-down", With([](DibFields& s) { s.bitCount = 32, s.height = -5; }), PictureCheck::Ok},
    {"info header, 16 bits, 5-6-5 masks after it", With([](DibFields& s) {
         s.bitCount = 16, s.compression = BI_BITFIELDS, s.masks = {0xF800, 0x07E0, 0x001F};
     }),
     PictureCheck::Ok},
    {"info header, 32-bit masks after it", With([](DibFields& s) {
         s.bitCount = 32, s.compression = BI_BITFIELDS, s.masks = {0xFF0000, 0xFF00, 0xFF};
     }),
     PictureCheck::Ok},
    {"V5 header, 32-bit masks inside it", With([](DibFields& s) {
         // The V5 header is 124 bytes long and holds the masks itself, so the rows start right at
         // 124; the fourth mask is alpha.
         s.headerSize = sizeof(BITMAPV5HEADER), s.bitCount = 32, s.compression = BI_BITFIELDS,
         s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
     }),
     PictureCheck::Ok},
    {"V5 header, 24 bits, a profile after the rows", With([](DibFields& s) {
         // The 64 bytes of slack stand where the profile would be; bytes left over after the rows
         // do not make a block malformed.
         s.headerSize = sizeof(BITMAPV5HEADER), s.colourSpace = capture::kProfileEmbedded, s.blockSlack = 64;
     }),
     PictureCheck::Ok},
    {"V4 header", With([](DibFields& s) { s.headerSize = sizeof(BITMAPV4HEADER); }), PictureCheck::Ok},
    {"8-bit palette, full", With([](DibFields& s) { s.bitCount = 8; }), PictureCheck::Ok},
    {"8-bit palette, 16 colours used", With([](DibFields& s) { s.bitCount = 8, s.coloursUsed = 16; }),
     PictureCheck::Ok},
    {"1-bit palette, odd width", With([](DibFields& s) { s.bitCount = 1, s.width = 33; }), PictureCheck::Ok},
    {"4-bit palette, top-down", With([](DibFields& s) { s.bitCount = 4, s.height = -3; }), PictureCheck::Ok},
    {"24 bits with an optional palette", With([](DibFields& s) { s.coloursUsed = 2; }), PictureCheck::Ok},
    {"the whole cap", With([](DibFields& s) { s.width = 4096, s.height = 4096, s.bitCount = 1; }), PictureCheck::Ok},

    {"rows claimed beyond the block", With([](DibFields& s) { s.blockSlack = -1; }), PictureCheck::Malformed},
    {"palette claimed beyond the block",
     With([](DibFields& s) { s.bitCount = 8, s.paletteEntries = 255, s.height = 1, s.width = 4; }),
     PictureCheck::Malformed},
    {"masks claimed beyond the block", With([](DibFields& s) {
         // The single pixel is 4 bytes, and the slack of -4 takes it away: the block ends with its
         // 40-byte header, where 12 bytes of masks should follow.
         s.bitCount = 32, s.compression = BI_BITFIELDS, s.masks = {}, s.width = 1, s.height = 1, s.blockSlack = -4;
     }),
     PictureCheck::Malformed},
    {"more palette colours than the depth has", With([](DibFields& s) { s.bitCount = 4, s.coloursUsed = 17; }),
     PictureCheck::Malformed},
    {"overlapping masks", With([](DibFields& s) {
         s.bitCount = 32, s.compression = BI_BITFIELDS, s.masks = {0xFF00, 0xFF00, 0xFF};
     }),
     PictureCheck::Malformed},
    {"a missing mask", With([](DibFields& s) {
         s.bitCount = 16, s.compression = BI_BITFIELDS, s.masks = {0xF800, 0, 0x1F};
     }),
     PictureCheck::Malformed},
    {"masks at 24 bits", With([](DibFields& s) {
         // Mask fields are defined for 16 and 32 bits only, so 24 bits is refused although these
         // masks would fit the pixel.
         s.compression = BI_BITFIELDS, s.masks = {0xFF0000, 0xFF00, 0xFF};
     }),
     PictureCheck::Malformed},
    {"run-length compression", With([](DibFields& s) { s.bitCount = 8, s.compression = BI_RLE8; }),
     PictureCheck::Malformed},
    {"PNG inside the DIB", With([](DibFields& s) { s.compression = BI_PNG; }), PictureCheck::Malformed},
    {"core header", With([](DibFields& s) { s.headerSize = sizeof(BITMAPCOREHEADER); }), PictureCheck::Malformed},
    {"zero width", With([](DibFields& s) { s.width = 0; }), PictureCheck::Malformed},
    {"negative width", With([](DibFields& s) { s.width = -3; }), PictureCheck::Malformed},
    {"zero height", With([](DibFields& s) { s.height = 0; }), PictureCheck::Malformed},
    {"two planes", With([](DibFields& s) { s.planes = 2; }), PictureCheck::Malformed},
    {"a 7-bit depth", With([](DibFields& s) { s.bitCount = 7; }), PictureCheck::Malformed},
    {"one pixel over the cap", With([](DibFields& s) { s.width = 4096 * 4096 + 1, s.height = -1, s.bitCount = 1; }),
     PictureCheck::TooLarge},
};

TEST(PictureTest, DibsAreCheckedAgainstTheirHeadersAndBlocks) {
    for (const DibCase& c : kDibCases) {
        const std::string block = MakeDib(c.fields);
        DibLayout layout;
        EXPECT_EQ(capture::CheckDib(block.data(), block.size(), layout), c.expected) << c.name;
        if (c.expected != PictureCheck::Ok) {
            continue;
        }
        EXPECT_EQ(layout.width, c.fields.width) << c.name;
        // The layout keeps the height positive and moves its sign into topDown: -5 becomes 5 and
        // true.
        EXPECT_EQ(layout.height, std::abs(c.fields.height)) << c.name;
        EXPECT_EQ(layout.topDown, c.fields.height < 0) << c.name;
        EXPECT_LE(layout.bitsOffset + layout.bitsBytes, block.size()) << c.name;
        // The rows are where the block has them: the pattern MakeDib wrote starts there.
        EXPECT_EQ(static_cast<unsigned char>(block[layout.bitsOffset]), 11u) << c.name;
        EXPECT_EQ(layout.bitsBytes, RowBytes(c.fields.width, c.fields.bitCount) * std::abs(c.fields.height)) << c.name;
    }
}

// A good block is offered with a smaller size, so only the length can be the reason for refusal.
// Four bytes hold just the header's own size field; the last size, 39, is one short of the info
// header.
TEST(PictureTest, ShortAndMissingBlocksAreRefused) {
    const std::string block = MakeDib({});
    DibLayout layout;
    for (size_t size : {size_t{0}, size_t{4}, sizeof(BITMAPINFOHEADER) - 1}) {
        EXPECT_EQ(capture::CheckDib(block.data(), size, layout), PictureCheck::Malformed) << size;
    }
    EXPECT_EQ(capture::CheckDib(nullptr, block.size(), layout), PictureCheck::Malformed);
    // A V5 header cut inside itself.
    const std::string v5 = MakeDib(With([](DibFields& s) { s.headerSize = sizeof(BITMAPV5HEADER); }));
    EXPECT_EQ(capture::CheckDib(v5.data(), sizeof(BITMAPV5HEADER) - 1, layout), PictureCheck::Malformed);
}

// What GDI itself makes, as a Windows program's CF_DIB holds it.
TEST(PictureTest, DibsThatGdiMakesPass) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 37, 11);
    ASSERT_NE(bitmap, nullptr);
    for (WORD bits : {WORD{24}, WORD{32}, WORD{8}}) {
        // Sized for the largest need: at 8 bits GetDIBits writes 256 palette entries behind the
        // header, and the pixels have to start after them.
        std::string block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD) + RowBytes(37, bits) * 11, '\0');
        auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = 37;
        info->bmiHeader.biHeight = 11;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = bits;
        info->bmiHeader.biCompression = BI_RGB;
        const size_t palette = bits <= 8 ? 256 * sizeof(RGBQUAD) : 0;
        ASSERT_EQ(
            GetDIBits(screen, bitmap, 0, 11, block.data() + sizeof(BITMAPINFOHEADER) + palette, info, DIB_RGB_COLORS),
            11)
            << bits;
        // The unused palette room is cut off, so the block is exactly as long as its header
        // implies: at 24 bits, 40 + 112 x 11 = 1272 bytes.
        block.resize(sizeof(BITMAPINFOHEADER) + palette + RowBytes(37, bits) * 11);
        DibLayout layout;
        EXPECT_EQ(capture::CheckDib(block.data(), block.size(), layout), PictureCheck::Ok) << bits;
    }
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
}

TEST(PictureTest, ABmpFileHoldsTheDibAndPointsAtItsRows) {
    const DibFields shapes[] = {
        {},
        With([](DibFields& s) { s.bitCount = 8, s.coloursUsed = 16, s.blockSlack = 9; }),
        With([](DibFields& s) {
            s.bitCount = 16, s.compression = BI_BITFIELDS, s.masks = {0x7C00, 0x03E0, 0x1F};
        }),
        With([](DibFields& s) {
            s.headerSize = sizeof(BITMAPV5HEADER), s.colourSpace = capture::kProfileEmbedded, s.blockSlack = 64;
        }),
    };
    for (const DibFields& fields : shapes) {
        const std::string block = MakeDib(fields);
        DibLayout layout;
        ASSERT_EQ(capture::CheckDib(block.data(), block.size(), layout), PictureCheck::Ok);
        const std::string bmp = capture::BmpFromDib(block.data(), layout);
        BITMAPFILEHEADER file;
        ASSERT_GE(bmp.size(), sizeof(file));
        std::memcpy(&file, bmp.data(), sizeof(file));
        EXPECT_EQ(file.bfType, 0x4D42);
        EXPECT_EQ(file.bfSize, bmp.size());
        // What follows the rows (a profile, slack) is left out.
        EXPECT_EQ(bmp.size(), sizeof(file) + layout.bitsOffset + layout.bitsBytes);
        // The first substr runs to the end of the file, so this checks both where the rows start
        // and that nothing follows them. For the default shape bfOffBits is 14 + 40 = 54.
        EXPECT_EQ(bmp.substr(file.bfOffBits), block.substr(layout.bitsOffset, layout.bitsBytes));
        // The file is itself a DIB the check takes, with the profile no longer claimed.
        DibLayout again;
        EXPECT_EQ(capture::CheckDib(bmp.data() + sizeof(file), bmp.size() - sizeof(file), again), PictureCheck::Ok);
        // The profile is not in the file, so its header must not refer to one: a reader would look
        // for bytes that are not there.
        if (fields.headerSize == sizeof(BITMAPV5HEADER)) {
            BITMAPV5HEADER header;
            std::memcpy(&header, bmp.data() + sizeof(file), sizeof(header));
            EXPECT_EQ(header.bV5CSType, capture::kColourSpaceSrgb);
            EXPECT_EQ(header.bV5ProfileSize, 0u);
        }
    }
}

// Builds only the start of a PNG: 8 bytes of signature, the first chunk's length and type, 13
// bytes of header data and a check sum, 33 bytes in all. With no pixel data present, a case that
// comes out Ok was decided from the header alone.
std::string Png(uint32_t width, uint32_t height, unsigned depth, unsigned colourType, unsigned interlace = 0,
                const char* type = "IHDR") {
    std::string png("\x89PNG\r\n\x1A\n", 8);
    const unsigned char length[4] = {0, 0, 0, 13};
    png.append(reinterpret_cast<const char*>(length), 4);
    png.append(type, 4);
    for (uint32_t value : {width, height}) {
        // PNG numbers are big-endian, highest byte first: 640 becomes 00 00 02 80.
        for (int shift = 24; shift >= 0; shift -= 8) {
            png.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    png += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, static_cast<char>(interlace)};
    png.append(4, '\0'); // the check sum, which the recognizer checks
    return png;
}

// The huge case guards the pixel count against overflow: 0x7FFFFFFF squared is 1 in its low 32
// bits, which would look far below the cap. The data cut to 30 of 33 bytes ends inside the check
// sum.
TEST(PictureTest, PngHeadersAreCheckedBeforeDecoding) {
    const struct {
        const char* name;
        std::string data;
        PictureCheck expected;
    } cases[] = {
        {"RGBA 8", Png(640, 480, 8, 6), PictureCheck::Ok},
        {"grey 1", Png(3, 2, 1, 0), PictureCheck::Ok},
        {"palette 4, interlaced", Png(100, 1, 4, 3, 1), PictureCheck::Ok},
        {"RGB 16 at the cap", Png(4096, 4096, 16, 2), PictureCheck::Ok},
        {"over the cap", Png(4097, 4096, 8, 2), PictureCheck::TooLarge},
        {"huge both ways", Png(0x7FFFFFFF, 0x7FFFFFFF, 8, 2), PictureCheck::TooLarge},
        {"zero width", Png(0, 10, 8, 2), PictureCheck::Malformed},
        {"width past 2^31", Png(0x80000000u, 1, 8, 2), PictureCheck::Malformed},
        {"RGB at 4 bits", Png(10, 10, 4, 2), PictureCheck::Malformed},
        {"palette at 16 bits", Png(10, 10, 16, 3), PictureCheck::Malformed},
        {"colour type 5", Png(10, 10, 8, 5), PictureCheck::Malformed},
        {"interlace 2", Png(10, 10, 8, 2, 2), PictureCheck::Malformed},
        {"another chunk first", Png(10, 10, 8, 2, 0, "IDAT"), PictureCheck::Malformed},
        {"cut short", Png(10, 10, 8, 2).substr(0, 30), PictureCheck::Malformed},
        {"a BMP", "BM" + std::string(60, '\0'), PictureCheck::Malformed},
    };
    for (const auto& c : cases) {
        // Starting at -1 makes the checks below fail if an accepted header leaves either one
        // unset.
        int width = -1, height = -1;
        EXPECT_EQ(capture::CheckPng(c.data.data(), c.data.size(), width, height), c.expected) << c.name;
        if (c.expected == PictureCheck::Ok) {
            EXPECT_GT(width, 0) << c.name;
            EXPECT_GT(height, 0) << c.name;
        }
    }
}

TEST(PictureTest, ScreenPixelsBecomeAGreyBmp) {
    // Three rows of two pixels (blue, green, red, unused), rows padded to 12 bytes as a DIB section may be.
    const BYTE colours[3][2][3] = {
        {{255, 255, 255}, {0, 0, 0}}, {{0, 0, 255}, {0, 255, 0}}, {{255, 0, 0}, {90, 140, 30}}};
    // Each row has 8 bytes of pixels and 4 of padding; the filler would show up as wrong greys if
    // rows were taken to be 8 bytes apart.
    std::vector<BYTE> pixels(3 * 12, 0xEE);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            std::memcpy(&pixels[static_cast<size_t>(y) * 12 + static_cast<size_t>(x) * 4], colours[y][x], 3);
            pixels[static_cast<size_t>(y) * 12 + static_cast<size_t>(x) * 4 + 3] = 0; // the unused byte is zero
        }
    }
    std::string bmp;
    ASSERT_TRUE(capture::GreyBmpFromScreen(pixels.data(), 2, 3, 12, bmp));
    BITMAPFILEHEADER file;
    std::memcpy(&file, bmp.data(), sizeof(file));
    EXPECT_EQ(file.bfSize, bmp.size());
    DibLayout layout;
    ASSERT_EQ(capture::CheckDib(bmp.data() + sizeof(file), bmp.size() - sizeof(file), layout), PictureCheck::Ok);
    EXPECT_EQ(layout.bitCount, 8);
    const BYTE* palette = reinterpret_cast<const BYTE*>(bmp.data()) + sizeof(file) + sizeof(BITMAPINFOHEADER);
    // Each index maps to the same level of grey, so the pixel bytes can be read as brightness
    // below. Entries are 4 bytes, blue first and red third.
    for (int level : {0, 77, 255}) {
        EXPECT_EQ(palette[level * 4], level);
        EXPECT_EQ(palette[level * 4 + 2], level);
    }
    const BYTE* rows = reinterpret_cast<const BYTE*>(bmp.data()) + file.bfOffBits;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            const BYTE* c = colours[y][x];
            // The weights follow the byte order blue, green, red. For 90, 140, 30 the sum is 10.26
            // + 82.18 + 8.97 = 101.41, and the tolerance of 1.5 lets 100, 101 and 102 pass.
            const double luma = 0.114 * c[0] + 0.587 * c[1] + 0.299 * c[2];
            // Bottom-up: the screen's top row is the file's last.
            const int grey = rows[static_cast<size_t>(2 - y) * 4 + static_cast<size_t>(x)];
            EXPECT_NEAR(grey, luma, 1.5) << x << "," << y;
        }
    }
    // Row 2 of the file is the top of the screen. White is tested exactly because the tolerance
    // above would take 254 too.
    EXPECT_EQ(rows[2 * 4], 255) << "white stays white";

    EXPECT_FALSE(capture::GreyBmpFromScreen(pixels.data(), 0, 3, 12, bmp));
    EXPECT_FALSE(capture::GreyBmpFromScreen(pixels.data(), 4, 3, 12, bmp)) << "rows shorter than the width";
    // The stride matches this width, so the cap is the reason left. The buffer is far smaller than
    // the size claimed, so the refusal has to come before the pixels are read.
    EXPECT_FALSE(capture::GreyBmpFromScreen(pixels.data(), 4097, 4096, 4097 * 4, bmp)) << "over the cap";
}

} // namespace

TEST(PictureTest, EachKindOfPictureBecomesTheFileTheRecognizerReads) {
    const auto bytesOf = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
    const std::string dib = MakeDib({});
    DibLayout layout;
    ASSERT_EQ(capture::CheckDib(dib.data(), dib.size(), layout), PictureCheck::Ok);
    const std::string png = Png(640, 480, 8, 6);
    const std::vector<uint32_t> screen(6, 0x00336699u);
    std::string grey;
    ASSERT_TRUE(capture::GreyBmpFromScreen(screen.data(), 3, 2, 12, grey));
    const std::vector<uint8_t> screenBytes(reinterpret_cast<const uint8_t*>(screen.data()),
                                           reinterpret_cast<const uint8_t*>(screen.data() + screen.size()));
    // The 3 x 3 region needs 36 bytes and has 24. The region over the cap has no bytes at all and
    // still comes out TooLarge, so its size is judged before its byte count.
    const struct {
        const char* name;
        capture::Picture picture;
        PictureCheck expected;
        std::string file;
        // Tells the format even on refusal: it is true for the PNG over the cap.
        bool png;
    } cases[] = {
        {"a region", {capture::PictureFormat::Pixels, 3, 2, screenBytes}, PictureCheck::Ok, grey, false},
        {"a region short of its pixels",
         {capture::PictureFormat::Pixels, 3, 3, screenBytes},
         PictureCheck::Malformed,
         "",
         false},
        {"a region over the cap", {capture::PictureFormat::Pixels, 4097, 4096, {}}, PictureCheck::TooLarge, "", false},
        {"a DIB",
         {capture::PictureFormat::Dib, 0, 0, bytesOf(dib)},
         PictureCheck::Ok,
         capture::BmpFromDib(dib.data(), layout),
         false},
        {"a DIB over the cap",
         {capture::PictureFormat::Dib, 0, 0,
          bytesOf(MakeDib(With([](DibFields& s) { s.width = 4096 * 4096 + 1, s.height = -1, s.bitCount = 1; })))},
         PictureCheck::TooLarge,
         "",
         false},
        {"a DIB claiming more than it holds",
         {capture::PictureFormat::Dib, 0, 0, bytesOf(MakeDib(With([](DibFields& s) { s.blockSlack = -1; })))},
         PictureCheck::Malformed,
         "",
         false},
        {"a PNG", {capture::PictureFormat::Png, 0, 0, bytesOf(png)}, PictureCheck::Ok, png, true},
        {"a PNG over the cap",
         {capture::PictureFormat::Png, 0, 0, bytesOf(Png(4097, 4096, 8, 2))},
         PictureCheck::TooLarge,
         "",
         true},
        {"no picture", {}, PictureCheck::Malformed, "", false},
    };
    for (const auto& c : cases) {
        // Both outputs start out wrong, a leftover text and the opposite flag, so the checks hold
        // only if PictureFile sets both in each case, emptying the file when it refuses.
        std::string file = "left over";
        bool isPng = !c.png;
        EXPECT_EQ(capture::PictureFile(c.picture, file, isPng), c.expected) << c.name;
        EXPECT_EQ(file, c.file) << c.name;
        EXPECT_EQ(isPng, c.png) << c.name;
    }
}
