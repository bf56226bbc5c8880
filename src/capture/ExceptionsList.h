#pragma once
// The programs and window classes in which the hot keys and mouse selections
// do nothing, kept in Exceptions.json in the data folder. The process-wide list
// is loaded at start-up, edited by the options and saved at exit, all on the
// user-interface thread.
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "capture/ExceptionEntry.h"
#include "json/DataFileGuard.h"

namespace capture {

constexpr const wchar_t* kExceptionsFile = L"Exceptions.json";

// A larger file is not read: it is far beyond what any list of exceptions needs.
constexpr size_t kMaxExceptionsFileBytes = 4u * 1024 * 1024;

class ExceptionsList {
public:
    // Appends the entry unless an equal one (letter case included) is listed;
    // true when it was appended.
    bool Add(ExceptionEntry entry);
    void Clear() { entries_.clear(); }
    // The default entries: list views, tree views, list boxes, scroll bars,
    // combo boxes, hot-key fields and consoles in every program.
    void Reset();

    [[nodiscard]] size_t Count() const { return entries_.size(); }
    [[nodiscard]] const ExceptionEntry& At(size_t index) const { return entries_[index]; }
    [[nodiscard]] const std::vector<ExceptionEntry>& Entries() const { return entries_; }

    // Whether an entry matches a window of `windowClass` in the program
    // `program` (empty when it is not known).
    [[nodiscard]] bool Matches(std::wstring_view windowClass, std::wstring_view program) const;
    // Whether the program must do nothing for this window: smart detection
    // when `smart` is set, then the entries by the window's class and program.
    [[nodiscard]] bool Excludes(HWND window, bool smart) const;

    // Reads the list from a file. A missing file gives the default list. A
    // file that cannot be read, or does not hold an array, leaves the list as
    // it was and is kept beside itself with ".unreadable" appended (replacing
    // an earlier one), so that the next save does not destroy it; false then.
    // So is a file whose bytes were not all valid text, before it is rewritten;
    // one that another program held open is never written over.
    [[nodiscard]] bool LoadFrom(const std::wstring& path);
    // Writes the list, replacing the file only once the new one is complete.
    [[nodiscard]] bool SaveTo(const std::wstring& path);

private:
    std::vector<ExceptionEntry> entries_;
    json::DataFileGuard file_;
};

// The process-wide list.
ExceptionsList& GetExceptionsList();

// The process-wide list from and to Exceptions.json in the data folder. Load
// is false when there is no data folder or the file is unreadable; the caller
// then resets the list.
[[nodiscard]] bool LoadExceptions();
[[nodiscard]] bool SaveExceptions();
void ResetExceptions();
bool AddException(ExceptionEntry entry);
void ClearExceptions();

// Smart detection: a pop-up window whose class has a device context of its own
// (CS_OWNDC, CS_CLASSDC or CS_PARENTDC), which is how games and video players
// draw; with `fullScreenOnly`, it must also cover the whole primary monitor.
[[nodiscard]] bool SmartDetectionTest(HWND window, bool fullScreenOnly);

// Excludes of the process-wide list: asked by the hot keys and the mouse
// selection before anything is captured.
[[nodiscard]] bool IsExcluded(HWND window, bool smart);

} // namespace capture
