#pragma once
#include <string_view>

namespace services {

// Whether more than half (rounded down) of the letters among the first 512
// characters are Cyrillic (U+0410 to U+044F). Digits and the characters
// " %()+,-._" are not letters; every other character is.
[[nodiscard]] bool IsMostlyCyrillic(std::wstring_view text);

} // namespace services
