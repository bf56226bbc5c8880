#pragma once
// The whole clipboard saved aside while the program borrows it for a copy or a
// paste, and put back afterwards, so the user finds it as it was.
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace capture {

// Opens the clipboard for `owner`, trying five times 5 ms apart, since another
// program may hold it for a moment. Sets `open` on success; false when `open`
// was already set or every attempt failed.
[[nodiscard]] bool OpenClipboardRetry(bool& open, HWND owner);
// Closes the clipboard when `open` is set, and clears it.
void CloseClipboardIfOpen(bool& open);

// The clipboard held open for as long as the object lives.
class ClipboardSession {
public:
    ClipboardSession() = default;
    ~ClipboardSession() { CloseClipboardIfOpen(open_); }
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;

    [[nodiscard]] bool Open(HWND owner) { return OpenClipboardRetry(open_, owner); }
    void Close() { CloseClipboardIfOpen(open_); }

private:
    bool open_ = false;
};

// One saved clipboard format and the data it owns: an enhanced metafile for
// CF_ENHMETAFILE and CF_DSPENHMETAFILE, a moveable global block for the rest.
class ClipboardItem {
public:
    ClipboardItem(UINT format, std::wstring name, HANDLE data) : format_(format), name_(std::move(name)), data_(data) {}
    ~ClipboardItem() { Free(); }
    ClipboardItem(const ClipboardItem&) = delete;
    ClipboardItem& operator=(const ClipboardItem&) = delete;
    ClipboardItem(ClipboardItem&& other) noexcept;
    ClipboardItem& operator=(ClipboardItem&& other) noexcept;

    // The format id as it was enumerated.
    [[nodiscard]] UINT Format() const { return format_; }
    // The registered name; empty for the predefined formats.
    [[nodiscard]] const std::wstring& Name() const { return name_; }
    [[nodiscard]] HANDLE Data() const { return data_; }
    // Gives the data up, to the clipboard.
    [[nodiscard]] HANDLE Release();

private:
    void Free();

    UINT format_;
    std::wstring name_;
    HANDLE data_;
};

// The formats of the clipboard in the order they were enumerated. Lives for
// one capture or replacement, on one thread.
class ClipboardSnapshot {
public:
    ClipboardSnapshot() = default;
    ClipboardSnapshot(const ClipboardSnapshot&) = delete;
    ClipboardSnapshot& operator=(const ClipboardSnapshot&) = delete;

    [[nodiscard]] size_t Count() const { return items_.size(); }
    [[nodiscard]] const ClipboardItem& Item(size_t index) const { return items_[index]; }
    void Add(ClipboardItem&& item) { items_.push_back(std::move(item)); }
    // Frees the data of every item still held.
    void Clear() { items_.clear(); }
    // Hands every item over and leaves the snapshot empty.
    [[nodiscard]] std::vector<ClipboardItem> Take() {
        std::vector<ClipboardItem> taken;
        taken.swap(items_);
        return taken;
    }

private:
    std::vector<ClipboardItem> items_;
};

// Whether a format is left out of every snapshot: the handles of these formats
// are not global memory that can be copied (bitmaps, palettes, metafile
// pictures, owner display) or mean something only to the program that put them
// there (the private range).
[[nodiscard]] bool IsExcludedClipboardFormat(UINT format);

// Saves every format that can be copied; the snapshot is emptied first. True
// also for an empty clipboard, which is not opened; false when it cannot be
// opened.
[[nodiscard]] bool SaveClipboard(ClipboardSnapshot& snapshot, HWND owner);

// Empties the clipboard (making `owner` its owner) and puts the saved formats
// back, registered formats under the id their name has now. An item the
// clipboard refuses is freed. False, with the snapshot kept, when the clipboard
// cannot be opened.
[[nodiscard]] bool RestoreClipboard(ClipboardSnapshot& snapshot, HWND owner);

} // namespace capture
