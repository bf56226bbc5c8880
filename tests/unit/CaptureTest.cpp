#include <gtest/gtest.h>

#include <windows.h>
#include <process.h>

#include <cstring>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "capture/CaptureSelection.h"
#include "capture/ClipboardPicture.h"
#include "capture/ClipboardSnapshot.h"
#include "capture/MakeKeyInput.h"
#include "capture/ReplaceSelection.h"
#include "capture/ScreenImage.h"
#include "capture/SetClipboardText.h"
#include "support/TestThread.h"
#include "support/TestWindows.h"
#include "utils/WindowHelpers.h"

namespace {

using testing_support::TestWindow;

std::string Bytes(const void* data, size_t size) {
    // The explicit size keeps zero bytes inside the data, at which a plain C string would end.
    return std::string(static_cast<const char*>(data), size);
}

std::string WideBytes(std::wstring_view text) {
    // Two bytes for each character, and the closing zero only if the view includes it: the four
    // characters of "abc" and its zero give 8 bytes.
    return Bytes(text.data(), text.size() * sizeof(wchar_t));
}

// The clipboard requires movable memory. The caller owns the block until SetClipboardData
// succeeds, after which it belongs to the system. A failed allocation gives null.
HGLOBAL Block(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (block != nullptr) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

bool OpenForTest(HWND owner) {
    // Another program may have the clipboard open for a moment, so this tries for about a second:
    // 100 attempts with 10 ms between them. After true, the caller must close the clipboard.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (OpenClipboard(owner)) {
            return true;
        }
        Sleep(10);
    }
    return false;
}

// Replaces the clipboard's contents with the given handles.
void FillClipboard(HWND owner, const std::vector<std::pair<UINT, HANDLE>>& formats) {
    // A failed assertion here leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(OpenForTest(owner));
    // Emptying also makes `owner` the clipboard's owner. It has to happen between opening and
    // setting, or the old formats would stay beside the new ones.
    EmptyClipboard();
    for (const auto& [format, data] : formats) {
        EXPECT_NE(SetClipboardData(format, data), nullptr) << format;
    }
    CloseClipboard();
}

void FillClipboardBlocks(HWND owner, const std::vector<std::pair<UINT, std::string>>& blocks) {
    // Turns each byte string into a memory block of its own. FillClipboard hands the blocks over,
    // so nothing is freed here.
    std::vector<std::pair<UINT, HANDLE>> formats;
    for (const auto& [format, bytes] : blocks) {
        formats.emplace_back(format, Block(bytes));
    }
    FillClipboard(owner, formats);
}

std::string MetafileBits(HENHMETAFILE metafile) {
    // The first call asks only for the size, the second fills a buffer of that size.
    const UINT size = GetEnhMetaFileBits(metafile, 0, nullptr);
    std::string bits(size, '\0');
    GetEnhMetaFileBits(metafile, size, reinterpret_cast<BYTE*>(bits.data()));
    return bits;
}

// Every format on the clipboard that a snapshot keeps, with its bytes (the
// records of an enhanced metafile).
std::map<UINT, std::string> ClipboardContents() {
    std::map<UINT, std::string> contents;
    if (!OpenForTest(nullptr)) {
        ADD_FAILURE() << "the clipboard cannot be opened";
        return contents;
    }
    // The enumeration also yields formats that Windows derives itself, such as CF_TEXT from
    // CF_UNICODETEXT, so the map can hold more formats than a test has set.
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        if (capture::IsExcludedClipboardFormat(format)) {
            continue;
        }
        // The handle stays the clipboard's property: it is not freed, and its bytes are copied
        // before the clipboard is closed.
        HANDLE data = GetClipboardData(format);
        if (data == nullptr) {
            contents[format] = "<no data>";
        } else if (format == CF_ENHMETAFILE || format == CF_DSPENHMETAFILE) {
            // A metafile handle is not a global memory block, so it cannot be locked like the
            // others and its records are read instead.
            contents[format] = MetafileBits(static_cast<HENHMETAFILE>(data));
        } else {
            contents[format] = Bytes(GlobalLock(data), GlobalSize(data));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return contents;
}

// Lists formats without leaving out the excluded ones, unlike ClipboardContents. It is empty when
// the clipboard cannot be opened, in which case HasFormat answers false.
std::vector<UINT> ClipboardFormats() {
    std::vector<UINT> formats;
    if (OpenForTest(nullptr)) {
        for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
            formats.push_back(format);
        }
        CloseClipboard();
    }
    return formats;
}

bool HasFormat(UINT format) {
    const std::vector<UINT> formats = ClipboardFormats();
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

HENHMETAFILE MakeMetafile() {
    // A metafile in memory, without a file name. Its few drawing records give the comparison
    // something to find, and the returned handle belongs to the caller.
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Rectangle(dc, 1, 2, 30, 40);
    MoveToEx(dc, 3, 4, nullptr);
    LineTo(dc, 20, 25);
    return CloseEnhMetaFile(dc);
}

// A 2 by 2 pixel, 32-bit device-independent bitmap.
std::string SmallDib() {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // Two rows of two pixels at 4 bytes each make 16 bytes, which follow the 40-byte header
    // directly.
    header.biSizeImage = 16;
    const unsigned char pixels[16] = {1, 2, 3, 0, 40, 50, 60, 0, 0x70, 0x80, 0x90, 0, 0xFE, 0xFD, 0xFC, 0};
    return Bytes(&header, sizeof(header)) + Bytes(pixels, sizeof(pixels));
}

HPALETTE MakePalette() {
    // LOGPALETTE has room for one entry. The array right behind it supplies the second one that
    // palNumEntries announces.
    struct {
        LOGPALETTE header;
        PALETTEENTRY more[1];
    } palette{};
    palette.header.palVersion = 0x300;
    palette.header.palNumEntries = 2;
    palette.header.palPalEntry[0] = {10, 20, 30, 0};
    palette.more[0] = {40, 50, 60, 0};
    return CreatePalette(&palette.header);
}

using Thread = testing_support::TestThread;

// Another thread holds the clipboard open until the object goes.
class ClipboardHolder {
public:
    // The constructor returns only after the thread has tried to open the clipboard, so Held
    // already has its final value when a test asks.
    ClipboardHolder()
        : opened_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          thread_([this] {
              held_ = OpenForTest(nullptr);
              SetEvent(opened_);
              // An open clipboard belongs to the thread that opened it, so this thread waits here
              // and closes it itself.
              WaitForSingleObject(release_, INFINITE);
              if (held_) {
                  CloseClipboard();
              }
          }) {
        WaitForSingleObject(opened_, INFINITE);
    }
    ~ClipboardHolder() {
        // The thread has to be released and joined before the events are closed, because it may
        // still be waiting on one of them.
        SetEvent(release_);
        thread_.Join();
        CloseHandle(opened_);
        CloseHandle(release_);
    }
    bool Held() const { return held_; }

private:
    // The thread is declared last because it starts at once and uses both events and the flag,
    // which must be initialized by then.
    HANDLE opened_;
    HANDLE release_;
    bool held_ = false;
    Thread thread_;
};

TEST(ClipboardSnapshot, PutsBackEveryCopyableFormatByteForByteAndLeavesOutTheExcludedOnes) {
    TestWindow owner;
    const UINT registered = RegisterClipboardFormatW(L"Linguarist test bytes");
    const UINT privateFormat = CF_PRIVATEFIRST + 5;
    // The length is given because the data holds zeros: five leading bytes and the nine characters
    // of " and more" make 14.
    const std::string registeredBytes("\x00\x01\xfe\xff\x00 and more", 14);
    FillClipboard(owner.Get(), {
                                   {CF_UNICODETEXT, Block(WideBytes(std::wstring(L"captured text\0", 14)))},
                                   {registered, Block(registeredBytes)},
                                   {CF_DIB, Block(SmallDib())},
                                   {CF_DSPTEXT, Block("display text")},
                                   {CF_PALETTE, MakePalette()},
                                   {privateFormat, Block("private")},
                                   {CF_ENHMETAFILE, MakeMetafile()},
                               });
    // This map already leaves out the palette and the private format, so it is exactly what a
    // restore has to bring back. Their presence is checked separately below.
    const std::map<UINT, std::string> before = ClipboardContents();
    for (UINT format : {UINT(CF_UNICODETEXT), registered, UINT(CF_DIB), UINT(CF_DSPTEXT), UINT(CF_ENHMETAFILE)}) {
        ASSERT_EQ(before.count(format), 1u) << format;
    }
    ASSERT_TRUE(HasFormat(CF_PALETTE));
    ASSERT_TRUE(HasFormat(privateFormat));

    capture::ClipboardSnapshot snapshot;
    ASSERT_TRUE(capture::SaveClipboard(snapshot, owner.Get()));
    std::map<UINT, std::wstring> saved;
    for (size_t i = 0; i < snapshot.Count(); ++i) {
        saved[snapshot.Item(i).Format()] = snapshot.Item(i).Name();
    }
    EXPECT_EQ(saved.count(CF_PALETTE), 0u);
    EXPECT_EQ(saved.count(privateFormat), 0u);
    // A registered format is saved with its name, while the predefined ones have an empty name.
    EXPECT_EQ(saved[registered], L"Linguarist test bytes");
    EXPECT_EQ(saved[CF_DIB], L"");
    EXPECT_EQ(saved[CF_DSPTEXT], L"");

    // Overwrites the contents first, so the comparison below cannot pass unless the restore really
    // wrote them.
    ASSERT_TRUE(capture::SetClipboardText(L"borrowed", owner.Get()));
    ASSERT_TRUE(capture::RestoreClipboard(snapshot, owner.Get()));
    // A successful restore uses up the snapshot, so it cannot be put back twice.
    EXPECT_EQ(snapshot.Count(), 0u);
    EXPECT_EQ(GetClipboardOwner(), owner.Get());
    EXPECT_EQ(ClipboardContents(), before);
    EXPECT_FALSE(HasFormat(CF_PALETTE));
    EXPECT_FALSE(HasFormat(privateFormat));
}

TEST(ClipboardSnapshot, CopiesBlocksUpToSixteenMebibytes) {
    TestWindow owner;
    const UINT largest = RegisterClipboardFormatW(L"Linguarist largest block");
    const UINT tooLarge = RegisterClipboardFormatW(L"Linguarist block too large");
    // 0xFFFFFF bytes is one less than 16 MiB and is still copied. The other block has exactly
    // 0x1000000 bytes and is left out.
    std::string large(0xFFFFFF, 'a');
    // One different byte makes the content uneven, so a copy shifted by some bytes would not
    // compare equal.
    large[12345] = 'b';
    FillClipboard(owner.Get(), {{largest, Block(large)}, {tooLarge, Block(std::string(0x1000000, 'c'))}});

    capture::ClipboardSnapshot snapshot;
    ASSERT_TRUE(capture::SaveClipboard(snapshot, owner.Get()));
    // The block that is too large is skipped and does not make the save fail.
    ASSERT_EQ(snapshot.Count(), 1u);
    EXPECT_EQ(snapshot.Item(0).Format(), largest);
    ASSERT_TRUE(capture::RestoreClipboard(snapshot, owner.Get()));
    EXPECT_EQ(ClipboardContents(), (std::map<UINT, std::string>{{largest, large}}));
}

TEST(ClipboardSnapshot, AnEmptyClipboardIsSavedWithoutOpeningItAndStaysEmpty) {
    TestWindow owner;
    // Opens and empties the clipboard without setting anything.
    FillClipboard(owner.Get(), {});
    capture::ClipboardSnapshot snapshot;
    {
        // Saving must not need the clipboard, which another thread holds.
        ClipboardHolder holder;
        ASSERT_TRUE(holder.Held());
        EXPECT_TRUE(capture::SaveClipboard(snapshot, owner.Get()));
    }
    EXPECT_EQ(snapshot.Count(), 0u);
    // Puts something on the clipboard, so that restoring an empty snapshot has to clear it.
    ASSERT_TRUE(capture::SetClipboardText(L"borrowed", owner.Get()));
    ASSERT_TRUE(capture::RestoreClipboard(snapshot, owner.Get()));
    EXPECT_EQ(CountClipboardFormats(), 0);
}

TEST(ClipboardSnapshot, EveryOperationFailsWhileAnotherThreadHoldsTheClipboard) {
    TestWindow owner;
    FillClipboardBlocks(owner.Get(), {{CF_UNICODETEXT, WideBytes(std::wstring(L"kept\0", 5))}});
    capture::ClipboardSnapshot snapshot;
    ASSERT_TRUE(capture::SaveClipboard(snapshot, owner.Get()));
    ASSERT_GT(snapshot.Count(), 0u);
    // The system raises this number when the clipboard's contents change, so an equal number
    // afterwards proves that none of the failed calls wrote anything.
    const DWORD sequence = GetClipboardSequenceNumber();
    {
        ClipboardHolder holder;
        ASSERT_TRUE(holder.Held());
        // Four pauses of 5 ms make 20 ms. The check asks for 15, which leaves some room for the
        // coarse clock.
        const ULONGLONG start = GetTickCount64();
        EXPECT_FALSE(capture::RestoreClipboard(snapshot, owner.Get()));
        // Five attempts, four pauses of 5 ms between them.
        EXPECT_GE(GetTickCount64() - start, 15u);
        EXPECT_GT(snapshot.Count(), 0u) << "a failed restore keeps the items";

        capture::ClipboardSnapshot other;
        EXPECT_FALSE(capture::SaveClipboard(other, owner.Get()));
        EXPECT_FALSE(capture::SetClipboardText(L"lost", owner.Get()));
        // The old value shows that a failed read clears the text and does not leave it as it was.
        std::wstring text = L"stale";
        EXPECT_FALSE(capture::GetClipboardText(owner.Get(), text));
        EXPECT_EQ(text, L"");
        EXPECT_FALSE(capture::CaptureSelection(other, owner.Get(), text));
        EXPECT_FALSE(capture::ReplaceSelection(other, owner.Get(), L"lost"));
    }
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
    std::wstring text;
    // Once the holder is gone, the first text can be read again unchanged.
    EXPECT_TRUE(capture::GetClipboardText(owner.Get(), text));
    EXPECT_EQ(text, L"kept");
}

TEST(ClipboardPicture, ABlockIsCopiedWholeAndNeverPastItsSize) {
    struct Case {
        const char* what;
        size_t size;
        size_t maxBytes;
        bool copied;
    };
    const std::vector<Case> cases{
        {"one byte", 1, 16, true},
        {"exactly the most", 16, 16, true},
        {"one byte over the most", 17, 16, false},
        {"an empty block", 0, 16, false},
    };
    for (const Case& c : cases) {
        std::string bytes(c.size, '\0');
        for (size_t i = 0; i < c.size; ++i) {
            bytes[i] = static_cast<char>(0xA0 + i);
        }
        HGLOBAL block = c.size == 0 ? GlobalAlloc(GMEM_MOVEABLE, 0) : Block(bytes);
        ASSERT_NE(block, nullptr) << c.what;
        std::vector<uint8_t> copy{1, 2, 3};
        EXPECT_EQ(capture::CopyGlobalBlock(block, c.maxBytes, copy), c.copied) << c.what;
        EXPECT_EQ(std::string(copy.begin(), copy.end()), c.copied ? bytes : std::string()) << c.what;
        GlobalFree(block);
    }
    std::vector<uint8_t> copy{1};
    EXPECT_FALSE(capture::CopyGlobalBlock(nullptr, 16, copy));
    EXPECT_TRUE(copy.empty());
}

TEST(ClipboardPicture, TakesADibBeforeAPngAndLeavesTheClipboardAsItWas) {
    TestWindow owner;
    const UINT png = RegisterClipboardFormatW(L"PNG");
    const std::string pngBytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    struct Case {
        const char* what;
        bool dib;
        bool png;
        bool text;
        capture::PictureFormat format;
    };
    const std::vector<Case> cases{
        {"a PNG alone", false, true, true, capture::PictureFormat::Png},
        {"a DIB and a PNG", true, true, false, capture::PictureFormat::Dib},
        {"a DIB alone", true, false, false, capture::PictureFormat::Dib},
        {"text alone", false, false, true, capture::PictureFormat::None},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<UINT, HANDLE>> formats;
        if (c.dib) {
            formats.emplace_back(CF_DIB, Block(SmallDib()));
        }
        if (c.png) {
            formats.emplace_back(png, Block(pngBytes));
        }
        if (c.text) {
            formats.emplace_back(CF_UNICODETEXT, Block(WideBytes(std::wstring(L"words\0", 6))));
        }
        FillClipboard(owner.Get(), formats);
        const std::map<UINT, std::string> before = ClipboardContents();
        const DWORD sequence = GetClipboardSequenceNumber();

        capture::Picture picture;
        EXPECT_EQ(capture::ReadClipboardPicture(owner.Get(), picture), c.format != capture::PictureFormat::None)
            << c.what;
        EXPECT_EQ(picture.format, c.format) << c.what;
        const std::string bytes(picture.bytes.begin(), picture.bytes.end());
        if (c.format == capture::PictureFormat::Png) {
            EXPECT_EQ(bytes, pngBytes) << c.what;
        } else if (c.format == capture::PictureFormat::Dib) {
            // The system's V5 form of the same DIB when it offers one: its own header, the same pixels last.
            const std::string pixels = SmallDib().substr(sizeof(BITMAPINFOHEADER));
            ASSERT_GE(bytes.size(), sizeof(BITMAPINFOHEADER) + pixels.size()) << c.what;
            EXPECT_EQ(bytes.substr(bytes.size() - pixels.size()), pixels) << c.what;
            EXPECT_EQ(bytes.substr(4, 8), SmallDib().substr(4, 8)) << c.what << ": width and height";
        } else {
            EXPECT_TRUE(bytes.empty()) << c.what;
        }
        EXPECT_EQ(picture.screen.right - picture.screen.left, 0) << c.what;
        EXPECT_EQ(GetClipboardSequenceNumber(), sequence) << c.what;
        EXPECT_EQ(ClipboardContents(), before) << c.what;
    }
}

TEST(ScreenRegion, ADragTakesBothEndPixelsWhicheverWayItWent) {
    struct Case {
        POINT from;
        POINT to;
        RECT rect;
    };
    const std::vector<Case> cases{
        {{10, 20}, {30, 50}, {10, 20, 31, 51}},     {{30, 50}, {10, 20}, {10, 20, 31, 51}},
        {{10, 50}, {30, 20}, {10, 20, 31, 51}},     {{30, 20}, {10, 50}, {10, 20, 31, 51}},
        {{-100, -5}, {-90, 5}, {-100, -5, -89, 6}}, {{7, 7}, {7, 7}, {7, 7, 8, 8}},
    };
    for (const Case& c : cases) {
        const RECT rect = capture::DragRect(c.from, c.to);
        EXPECT_TRUE(EqualRect(&rect, &c.rect))
            << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y << ": " << rect.left << "," << rect.top
            << "," << rect.right << "," << rect.bottom;
    }
}

// Each pixel of a test image tells the screen point it stands for.
uint32_t PixelOf(LONG x, LONG y) {
    return (static_cast<uint32_t>(x + 0x8000) << 16) | (static_cast<uint32_t>(y + 0x8000) & 0xFFFF);
}

TEST(ScreenRegion, ACutTakesThePixelsUnderTheRectangleWhereverTheScreenBegins) {
    struct Case {
        const char* what;
        RECT bounds; // the virtual screen: a monitor left of or above the main one gives it a negative origin
        RECT wanted;
        bool cut;
        RECT got;
    };
    const std::vector<Case> cases{
        {"inside, origin 0", {0, 0, 64, 48}, {10, 5, 20, 9}, true, {10, 5, 20, 9}},
        {"inside, a monitor on the left", {-1280, 0, 64, 48}, {-20, 3, 10, 7}, true, {-20, 3, 10, 7}},
        {"inside, a monitor above", {0, -900, 64, 48}, {1, -10, 3, 2}, true, {1, -10, 3, 2}},
        {"over the edges", {-32, -16, 32, 16}, {-40, -20, -30, 20}, true, {-32, -16, -30, 16}},
        {"outside", {-32, -16, 32, 16}, {32, 0, 40, 8}, false, {}},
        {"empty", {0, 0, 64, 48}, {5, 5, 5, 9}, false, {}},
    };
    for (const Case& c : cases) {
        capture::ScreenImage image;
        ASSERT_TRUE(image.Allocate(c.bounds)) << c.what;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                image.Row(y)[x] = PixelOf(c.bounds.left + x, c.bounds.top + y);
            }
        }
        capture::Picture picture;
        ASSERT_EQ(image.Cut(c.wanted, picture), c.cut) << c.what;
        if (!c.cut) {
            continue;
        }
        EXPECT_TRUE(EqualRect(&picture.screen, &c.got)) << c.what;
        ASSERT_EQ(picture.format, capture::PictureFormat::Pixels);
        ASSERT_EQ(picture.width, c.got.right - c.got.left) << c.what;
        ASSERT_EQ(picture.height, c.got.bottom - c.got.top) << c.what;
        ASSERT_EQ(picture.bytes.size(), static_cast<size_t>(picture.width) * picture.height * 4) << c.what;
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, picture.bytes.data() + (static_cast<size_t>(y) * picture.width + x) * 4, 4);
                wrong += pixel != PixelOf(c.got.left + x, c.got.top + y) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << c.what;
    }
}

TEST(ScreenRegion, TheVirtualScreenIsTakenWholeWithWhatWindowsShow) {
    TestWindow window({0, WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, RECT{120, 110, 180, 150}});
    const RECT expected = capture::VirtualScreenRect();
    capture::ScreenImage image;
    // The window reaches the screen a moment after it is shown: painted and taken again until it is there.
    uint32_t pixel = 0;
    for (int attempt = 0; attempt < 40 && pixel != 0x129AE4u; ++attempt) {
        HDC dc = GetDC(window.Get());
        const RECT inside{0, 0, 60, 40};
        HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x9A, 0xE4));
        FillRect(dc, &inside, brush);
        DeleteObject(brush);
        ReleaseDC(window.Get(), dc);
        GdiFlush();
        testing_support::PumpMessages();
        ASSERT_TRUE(image.TakeVirtualScreen());
        // Blue, green, red as the DIB stores them, at the window's place on the screen.
        pixel = image.Row(130 - expected.top)[150 - expected.left] & 0xFFFFFFu;
        Sleep(50);
    }
    EXPECT_EQ(pixel, 0x129AE4u);
    EXPECT_TRUE(EqualRect(&image.Bounds(), &expected));
    EXPECT_EQ(image.Width(), GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(image.Height(), GetSystemMetrics(SM_CYVIRTUALSCREEN));
    EXPECT_EQ(image.Row(image.Height()), nullptr);
}

// The system closes every Unicode text block in its last character, so a block
// always ends in a zero; the text is what stands before the first zero.
TEST(ClipboardText, ReadsUpToTheFirstZero) {
    TestWindow owner;
    const std::wstring longText(1500000, L'x');
    std::wstring withZero = L"ab" + std::wstring(1, L'\0') + std::wstring(1100000, L'y');
    const struct {
        const char* name;
        std::string block;
        std::wstring expected;
    } cases[] = {
        {"closed", WideBytes(std::wstring(L"abc\0", 4)), L"abc"},
        {"padded with zeros", WideBytes(std::wstring(L"abc\0\0\0\0", 7)), L"abc"},
        {"a reused buffer's older text after the zero", WideBytes(std::wstring(L"hello\0old text\0", 15)), L"hello"},
        {"only the zero", WideBytes(std::wstring(L"\0", 1)), L""},
        {"an odd byte at the end", WideBytes(std::wstring(L"abc\0", 4)) + "z", L"abc"},
        {"longer than a text field", WideBytes(longText + L'\0'), std::wstring(1024000, L'x')},
        {"a zero early in a long block", WideBytes(withZero + L'\0'), L"ab"},
    };
    for (const auto& c : cases) {
        FillClipboardBlocks(owner.Get(), {{CF_UNICODETEXT, c.block}});
        std::wstring text = L"stale";
        EXPECT_TRUE(capture::GetClipboardText(owner.Get(), text)) << c.name;
        EXPECT_EQ(text.size(), c.expected.size()) << c.name;
        EXPECT_TRUE(text == c.expected) << c.name;
    }

    FillClipboardBlocks(owner.Get(), {{RegisterClipboardFormatW(L"Linguarist test bytes"), "no text"}});
    std::wstring text = L"stale";
    EXPECT_FALSE(capture::GetClipboardText(owner.Get(), text));
    EXPECT_EQ(text, L"");
}

TEST(ClipboardText, SetStoresTheUnicodeAndAnsiFormsAndTakesTheClipboard) {
    TestWindow owner;
    const UINT registered = RegisterClipboardFormatW(L"Linguarist test bytes");
    // The literal is split because the e would otherwise belong to the hexadecimal escape before
    // it. The second text is empty, and it must still replace the earlier contents.
    for (const std::wstring& text : {std::wstring(L"Gr\x00FC\x00DF"
                                                  L"e \"quoted\"\r\nline"),
                                     std::wstring()}) {
        FillClipboardBlocks(owner.Get(), {{registered, "earlier"}});
        ASSERT_TRUE(capture::SetClipboardText(text, owner.Get()));
        EXPECT_EQ(GetClipboardOwner(), owner.Get());
        EXPECT_FALSE(HasFormat(registered)) << "the earlier contents are gone";

        const std::map<UINT, std::string> contents = ClipboardContents();
        ASSERT_EQ(contents.count(CF_UNICODETEXT), 1u);
        ASSERT_EQ(contents.count(CF_TEXT), 1u);
        // The closing zero is part of the stored block, so even the empty text is stored as two
        // bytes.
        EXPECT_EQ(contents.at(CF_UNICODETEXT), WideBytes(text + L'\0'));
        // Leaves two bytes for each character and one for the closing zero. The conversion
        // includes that zero, so the returned length counts it and the comparison covers it.
        std::string ansi(text.size() * 2 + 1, '\0');
        const int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size() + 1), ansi.data(),
                                               static_cast<int>(ansi.size()), nullptr, nullptr);
        ansi.resize(length);
        EXPECT_EQ(contents.at(CF_TEXT), ansi);
    }
}

TEST(KeyInput, BuildsVirtualKeyAndScanCodeRecords) {
    // Without scan mode the code is the virtual key, its scan code is looked up, and a high byte
    // of E0 adds the extended flag. In scan mode the virtual key is 0 and the code is passed on as
    // it is, with no extended flag even for 0xE053.
    const struct {
        bool scanMode;
        WORD code;
        bool keyUp;
        WORD vk;
        WORD scan;
        DWORD flags;
    } cases[] = {
        {false, 'C', false, 'C', static_cast<WORD>(MapVirtualKeyW('C', MAPVK_VK_TO_VSC)), 0},
        {false, VK_CONTROL, true, VK_CONTROL, static_cast<WORD>(MapVirtualKeyW(VK_CONTROL, MAPVK_VK_TO_VSC)),
         KEYEVENTF_KEYUP},
        {false, 0xE02E, false, 0xE02E, static_cast<WORD>(MapVirtualKeyW(0xE02E, MAPVK_VK_TO_VSC)),
         KEYEVENTF_EXTENDEDKEY},
        {false, 0xE02E, true, 0xE02E, static_cast<WORD>(MapVirtualKeyW(0xE02E, MAPVK_VK_TO_VSC)),
         KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP},
        {true, 0x1E, false, 0, 0x1E, KEYEVENTF_SCANCODE},
        {true, 0xE053, true, 0, 0xE053, KEYEVENTF_SCANCODE | KEYEVENTF_KEYUP},
    };
    for (const auto& c : cases) {
        INPUT record;
        // Fills the record with a pattern first, so a field that MakeKeyInput forgets to set does
        // not look like a zero.
        std::memset(&record, 0xA5, sizeof(record));
        capture::MakeKeyInput(record, c.scanMode, c.code, c.keyUp);
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.scanMode ? " scan" : " vk")
                                        << (c.keyUp ? " up" : ""));
        EXPECT_EQ(record.type, static_cast<DWORD>(INPUT_KEYBOARD));
        EXPECT_EQ(record.ki.wVk, c.vk);
        EXPECT_EQ(record.ki.wScan, c.scan);
        EXPECT_EQ(record.ki.dwFlags, c.flags);
        EXPECT_EQ(record.ki.time, 0u);
        EXPECT_EQ(record.ki.dwExtraInfo, 0u);
    }
    // If the lookup gave 0, the first row could not tell a real scan code from a missing one.
    EXPECT_NE(MapVirtualKeyW('C', MAPVK_VK_TO_VSC), 0u);
}

// The milliseconds the wait took on a thread whose keyboard state has `key` down.
ULONGLONG TimeModifierWait(int key, bool& released) {
    ULONGLONG elapsed = 0;
    // The keyboard state belongs to a thread, so a thread of its own keeps the pressed key away
    // from the other tests.
    Thread thread([&] {
        BYTE state[256] = {};
        // The high bit of a key's byte means that it is down.
        state[key] = 0x80;
        SetKeyboardState(state);
        const ULONGLONG start = GetTickCount64();
        // Nothing on this thread lets the key go, so with a modifier down the wait can end only at
        // its limit.
        released = capture::WaitForModifierRelease();
        elapsed = GetTickCount64() - start;
    });
    // Both results are written by the other thread and may be read only after it has ended.
    thread.Join();
    return elapsed;
}

TEST(KeyInput, WaitsForTheModifiersButNeverLongerThanTheLimit) {
    // The letter shows the other side: a key that is not a modifier does not delay anything and
    // counts as released.
    const struct {
        int key;
        bool waits;
    } cases[] = {{VK_SHIFT, true}, {VK_MENU, true}, {VK_CONTROL, true}, {VK_LWIN, true}, {'A', false}};
    for (const auto& c : cases) {
        bool released = false;
        const ULONGLONG elapsed = TimeModifierWait(c.key, released);
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        EXPECT_EQ(released, !c.waits);
        if (c.waits) {
            // The lower bound allows for a clock that is up to 20 ms off, the upper one for a slow
            // machine.
            EXPECT_GE(elapsed, capture::kModifierWaitLimit - 20);
            EXPECT_LT(elapsed, capture::kModifierWaitLimit + 1000);
        } else {
            EXPECT_LT(elapsed, 200u);
        }
    }
}

// A visible window of this program with a focused edit control, the program
// that capture and replacement talk to. Its messages are sent while they run
// on a thread of their own, as they run on the worker.
class EditTarget {
public:
    explicit EditTarget(const wchar_t* text)
        : window_(TestWindow::Options{0, WS_POPUP | WS_VISIBLE, 0, RECT{200, 200, 600, 300}}) {
        edit_ = window_.AddChild(L"Edit", WS_VISIBLE | ES_AUTOHSCROLL, RECT{10, 10, 390, 40}, nullptr, text);
        // Simulated keys go to the focused window of the foreground program, so the edit control
        // must be exactly that before a test starts.
        SetForegroundWindow(window_.Get());
        SetFocus(edit_);
        testing_support::PumpMessages();
    }
    HWND Edit() const { return edit_; }
    bool Focused() const { return utils::FocusedWindow() == edit_; }
    // Sent and not posted, so the selection is in place when the call returns. The end position is
    // exclusive.
    void Select(int start, int end) { SendMessageW(edit_, EM_SETSEL, start, end); }
    std::wstring Text() const {
        wchar_t buffer[256] = {};
        GetWindowTextW(edit_, buffer, 256);
        return buffer;
    }

    // Runs `body` on another thread and returns its milliseconds.
    ULONGLONG Run(const std::function<void()>& body) {
        const ULONGLONG start = GetTickCount64();
        Thread thread(body);
        // The edit control belongs to this thread and handles keys only while messages are pumped.
        // A plain join would leave the copy or paste undone until the worker had given up.
        thread.JoinWhilePumping();
        // Handles what is still queued, so a test reads the control's final state.
        testing_support::PumpMessages();
        return GetTickCount64() - start;
    }

private:
    TestWindow window_;
    HWND edit_ = nullptr;
};

// One window for all the cases: each visible window costs two seconds to go.
class Selection : public testing::Test {
protected:
    static void SetUpTestSuite() { target_ = new EditTarget(L""); }
    static void TearDownTestSuite() {
        delete target_;
        target_ = nullptr;
    }
    // Each test gets the full sentence and the focus again, since the window is shared and a
    // replacement changes its text.
    void SetUp() override {
        SetWindowTextW(target_->Edit(), L"The quick brown fox");
        SetForegroundWindow(GetParent(target_->Edit()));
        SetFocus(target_->Edit());
        testing_support::PumpMessages();
        ASSERT_TRUE(target_->Focused());
    }

    static EditTarget* target_;
};

EditTarget* Selection::target_ = nullptr;

TEST_F(Selection, CaptureCopiesTheSelectionAndPutsTheClipboardBack) {
    EditTarget& target = *target_;
    const UINT registered = RegisterClipboardFormatW(L"Linguarist test bytes");
    FillClipboardBlocks(target.Edit(), {{CF_UNICODETEXT, WideBytes(std::wstring(L"before\0", 7))},
                                        {registered, std::string("\x01\x00\x02", 3)}});
    const std::map<UINT, std::string> before = ClipboardContents();

    // Characters 4 to 14 of the sentence are "quick brown".
    target.Select(4, 15);
    bool captured = false;
    std::wstring text;
    const ULONGLONG elapsed = target.Run([&] {
        capture::ClipboardSnapshot snapshot;
        captured = capture::CaptureSelection(snapshot, utils::FocusedWindow(), text);
    });
    EXPECT_TRUE(captured);
    EXPECT_EQ(text, L"quick brown");
    // The copied text passed through the clipboard, yet both earlier formats are back, including
    // the one with a zero byte inside.
    EXPECT_EQ(ClipboardContents(), before);
    // A copy that arrives ends the waiting early: under 400 ms here, against at least 490 ms
    // below, where nothing arrives.
    EXPECT_LT(elapsed, 400u);

    // Nothing selected: nothing copied, the clipboard as it was, after the whole schedule.
    target.Select(3, 3);
    const ULONGLONG unchanged = target.Run([&] {
        capture::ClipboardSnapshot snapshot;
        captured = capture::CaptureSelection(snapshot, utils::FocusedWindow(), text);
    });
    // An empty selection is not a failure: the call succeeds and returns an empty text in place of
    // the earlier one.
    EXPECT_TRUE(captured);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(ClipboardContents(), before);
    EXPECT_GE(unchanged, 490u);
    EXPECT_LT(unchanged, 1500u);
}

TEST_F(Selection, ANonWindowOwnerSendsNothing) {
    EditTarget& target = *target_;
    // Selects the whole text, so a copy or paste sent by mistake would have something to act on.
    target.Select(0, -1);
    FillClipboardBlocks(target.Edit(), {{CF_UNICODETEXT, WideBytes(std::wstring(L"before\0", 7))}});
    const DWORD sequence = GetClipboardSequenceNumber();
    // Both start as true, so the checks below need a real false from the calls.
    bool captured = true;
    bool replaced = true;
    std::wstring text = L"stale";
    target.Run([&] {
        capture::ClipboardSnapshot snapshot;
        captured = capture::CaptureSelection(snapshot, nullptr, text);
        replaced = capture::ReplaceSelection(snapshot, nullptr, L"pasted");
    });
    EXPECT_FALSE(captured);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(target.Text(), L"The quick brown fox");
    EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
}

TEST_F(Selection, AStuckShiftHoldsTheCopyOnlyUpToTheLimit) {
    EditTarget& target = *target_;
    target.Select(0, 3);
    bool captured = false;
    std::wstring text;
    const ULONGLONG elapsed = target.Run([&] {
        // The shift key is down only in the worker's own keyboard state, where the wait for the
        // modifiers looks.
        BYTE state[256] = {};
        state[VK_SHIFT] = 0x80;
        SetKeyboardState(state);
        capture::ClipboardSnapshot snapshot;
        captured = capture::CaptureSelection(snapshot, utils::FocusedWindow(), text);
    });
    EXPECT_TRUE(captured);
    // When the limit is reached the copy is sent all the same, and it still brings the selected
    // word.
    EXPECT_EQ(text, L"The");
    EXPECT_GE(elapsed, capture::kModifierWaitLimit - 20);
    EXPECT_LT(elapsed, capture::kModifierWaitLimit + 1000);
}

TEST_F(Selection, ReplacePastesOverTheSelectionAndPutsTheClipboardBack) {
    EditTarget& target = *target_;
    const UINT registered = RegisterClipboardFormatW(L"Linguarist test bytes");
    FillClipboardBlocks(target.Edit(), {{CF_UNICODETEXT, WideBytes(std::wstring(L"before\0", 7))},
                                        {registered, std::string("\x01\x00\x02", 3)}});
    const std::map<UINT, std::string> before = ClipboardContents();

    // Selects characters 4 to 8, the word "quick", which the paste must replace while the rest
    // stays.
    target.Select(4, 9);
    bool replaced = false;
    // The owner is read here, before the worker starts, and handed to it.
    HWND owner = target.Edit();
    target.Run([&] {
        capture::ClipboardSnapshot snapshot;
        replaced = capture::ReplaceSelection(snapshot, owner, L"sl\x00F8w");
    });
    EXPECT_TRUE(replaced);
    EXPECT_EQ(target.Text(), L"The sl\x00F8w brown fox");
    // The pasted word must not stay behind on the clipboard.
    EXPECT_EQ(ClipboardContents(), before);
    EXPECT_TRUE(target.Focused());
}

} // namespace
