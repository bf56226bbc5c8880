#pragma once
#include <cstddef>
#include <string>

namespace json {

// Files larger than this are not read.
constexpr std::size_t kMaxTextFileBytes = 256u * 1024 * 1024;

// Reads a whole file and decodes it to UTF-16: UTF-8 with or without a mark,
// UTF-16 little- or big-endian with or without a mark. A file of more than
// `maxBytes` bytes is refused rather than read into memory whole.
[[nodiscard]] bool ReadTextFile(const std::wstring& path, std::wstring& text, std::size_t maxBytes = kMaxTextFileBytes);

// How a read of a file went, for readers that must not destroy what they could not read.
enum class TextFileRead {
    Read,
    // Read, but some bytes were no valid UTF-8 and became U+FFFD: a rewrite would lose them.
    ReadWithReplacements,
    Missing,
    // There, but it could not be opened or read (another program holds it, no rights), even after
    // retrying for `busyWaitMs`: what it holds is unknown.
    Unavailable,
    // Read, but too large or not decodable as text.
    BadContent,
};

// Reads as ReadTextFile does, sharing the file with programs that have it open, and retrying
// while another program holds it without sharing.
[[nodiscard]] TextFileRead ReadTextFileChecked(const std::wstring& path, std::wstring& text,
                                               std::size_t maxBytes = kMaxTextFileBytes, unsigned busyWaitMs = 1000);

// Renames the file to the same name with ".unreadable" appended, replacing an earlier one; true
// when it was renamed.
[[nodiscard]] bool KeepAside(const std::wstring& path);

// Writes text as UTF-8 with a byte-order mark (an empty text gives an empty
// file). The file is replaced only once the new content is complete on disk,
// so a failure leaves the previous file as it was; the system's last error
// then says why.
[[nodiscard]] bool WriteTextFile(const std::wstring& path, const std::wstring& text);

// Removes the temporary files that saves into `folder` leave behind when they are interrupted
// (the program killed while saving), sparing any written in the last seconds: a save of another
// program sharing the folder may still be under way. The number removed.
std::size_t RemoveLeftoverSaves(const std::wstring& folder);

} // namespace json
