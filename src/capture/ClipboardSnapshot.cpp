/*
 * Copies the clipboard's formats one at a time into memory this code owns, and later hands those
 * copies back. Saving walks the formats while the clipboard is open, skips the excluded ones and
 * wraps each copy in an item that frees it unless ownership is released. Restoring takes the items
 * out of the snapshot, offers each to the clipboard and releases those it accepts. Both directions
 * hold the clipboard through a session object, so each return path closes it.
 */
#include "capture/ClipboardSnapshot.h"

#include <cstring>
#include <iterator>

namespace capture {

namespace {

constexpr int kOpenAttempts = 5;
constexpr DWORD kOpenPause = 5;

// Blocks larger than this are not worth copying aside.
constexpr SIZE_T kMaxFormatBytes = 0xFFFFFF;

// Registered names are asked for into a buffer of this many characters.
constexpr int kFormatNameBuffer = 100;

bool IsEnhancedMetafile(UINT format) {
    return format == CF_ENHMETAFILE || format == CF_DSPENHMETAFILE;
}

// The format decides how the handle is freed, so it must be the one the data was copied under: a
// metafile handle is not a global block.
void FreeData(UINT format, HANDLE data) {
    if (IsEnhancedMetafile(format)) {
        DeleteEnhMetaFile(static_cast<HENHMETAFILE>(data));
    } else {
        GlobalFree(data);
    }
}

std::wstring RegisteredName(UINT format) {
    // The predefined formats have no name to ask for.
    if (format <= CF_ENHMETAFILE) {
        return {};
    }
    wchar_t name[kFormatNameBuffer] = {};
    const int length = GetClipboardFormatNameW(format, name, static_cast<int>(std::size(name)));
    // A length of 0 means no registered name, as for CF_HDROP (15), which passes the check above.
    // The name is then empty and the item keeps its id when it is restored.
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

// A moveable copy of a global block, or null when it is empty, too large or
// cannot be had.
HGLOBAL CopyGlobalBlock(HANDLE source) {
    // GlobalSize also gives 0 for a handle it cannot size, so such a handle is turned away with
    // the empty blocks.
    const SIZE_T size = GlobalSize(source);
    if (size == 0 || size > kMaxFormatBytes) {
        return nullptr;
    }
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy == nullptr) {
        return nullptr;
    }
    const void* from = GlobalLock(source);
    void* to = GlobalLock(copy);
    if (from != nullptr && to != nullptr) {
        std::memcpy(to, from, size);
    }
    // Each lock is undone only where it succeeded. The copy must end up unlocked before it can be
    // handed to the clipboard.
    if (to != nullptr) {
        GlobalUnlock(copy);
    }
    if (from != nullptr) {
        GlobalUnlock(source);
    }
    if (from == nullptr || to == nullptr) {
        GlobalFree(copy);
        return nullptr;
    }
    return copy;
}

HANDLE CopyFormatData(UINT format, HANDLE source) {
    if (IsEnhancedMetafile(format)) {
        // The null file name makes the copy live in memory instead of in a file.
        return CopyEnhMetaFileW(static_cast<HENHMETAFILE>(source), nullptr);
    }
    return CopyGlobalBlock(source);
}

} // namespace

bool OpenClipboardRetry(bool& open, HWND owner) {
    if (open) {
        return false;
    }
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // No pause comes before the first attempt, so five failed attempts sleep four times, about
        // 20 ms in all.
        if (attempt > 0) {
            Sleep(kOpenPause);
        }
        if (OpenClipboard(owner)) {
            open = true;
            return true;
        }
    }
    return false;
}

void CloseClipboardIfOpen(bool& open) {
    if (open) {
        CloseClipboard();
        open = false;
    }
}

ClipboardItem::ClipboardItem(ClipboardItem&& other) noexcept
    : format_(other.format_), name_(std::move(other.name_)), data_(other.Release()) {}

ClipboardItem& ClipboardItem::operator=(ClipboardItem&& other) noexcept {
    if (this != &other) {
        // The old data has to go while format_ still describes it, since the format selects the
        // way it is freed.
        Free();
        format_ = other.format_;
        name_ = std::move(other.name_);
        data_ = other.Release();
    }
    return *this;
}

HANDLE ClipboardItem::Release() {
    return std::exchange(data_, nullptr);
}

void ClipboardItem::Free() {
    if (data_ != nullptr) {
        FreeData(format_, std::exchange(data_, nullptr));
    }
}

bool IsExcludedClipboardFormat(UINT format) {
    switch (format) {
    case CF_BITMAP:
    case CF_METAFILEPICT:
    case CF_PALETTE:
    case CF_OWNERDISPLAY:
    case CF_DSPBITMAP:
    case CF_DSPMETAFILEPICT:
        return true;
    default:
        return format >= CF_PRIVATEFIRST && format <= CF_PRIVATELAST;
    }
}

bool SaveClipboard(ClipboardSnapshot& snapshot, HWND owner) {
    snapshot.Clear();
    if (CountClipboardFormats() == 0) {
        return true;
    }
    ClipboardSession clipboard;
    if (!clipboard.Open(owner)) {
        return false;
    }
    // Zero both starts the enumeration and ends it. Formats the system derives are listed too, so
    // text stored as CF_UNICODETEXT is also met as CF_TEXT.
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        if (IsExcludedClipboardFormat(format)) {
            continue;
        }
        std::wstring name = RegisteredName(format);
        // The handle stays the clipboard's property and is only read here. A format without data
        // is skipped, and the save goes on.
        HANDLE source = GetClipboardData(format);
        if (source == nullptr) {
            continue;
        }
        if (HANDLE copy = CopyFormatData(format, source)) {
            snapshot.Add(ClipboardItem(format, std::move(name), copy));
        }
    }
    return true;
}

bool RestoreClipboard(ClipboardSnapshot& snapshot, HWND owner) {
    ClipboardSession clipboard;
    if (!clipboard.Open(owner)) {
        return false;
    }
    EmptyClipboard();
    // Items are taken only once the clipboard is open, which is what keeps the snapshot after a
    // failed open. The temporary vector lives until the loop ends.
    for (ClipboardItem& item : snapshot.Take()) {
        UINT format = item.Format();
        if (!item.Name().empty()) {
            if (const UINT registered = RegisterClipboardFormatW(item.Name().c_str())) {
                format = registered;
            }
        }
        // On success the clipboard owns the data; otherwise the item frees it.
        if (SetClipboardData(format, item.Data()) != nullptr) {
            static_cast<void>(item.Release());
        }
    }
    return true;
}

} // namespace capture
