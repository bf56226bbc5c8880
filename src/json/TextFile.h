#pragma once
#include <string>

namespace json {

// Reads a whole file and decodes it to UTF-16: UTF-8 with or without a mark,
// UTF-16 little- or big-endian with a mark, little-endian without one.
[[nodiscard]] bool ReadTextFile(const std::wstring& path, std::wstring& text);

// Writes text as UTF-8 with a byte-order mark (an empty text gives an empty
// file). The file is replaced only once the new content is complete on disk,
// so a failure leaves the previous file as it was.
[[nodiscard]] bool WriteTextFile(const std::wstring& path, const std::wstring& text);

} // namespace json
