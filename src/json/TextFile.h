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

// Writes text as UTF-8 with a byte-order mark (an empty text gives an empty
// file). The file is replaced only once the new content is complete on disk,
// so a failure leaves the previous file as it was.
[[nodiscard]] bool WriteTextFile(const std::wstring& path, const std::wstring& text);

} // namespace json
