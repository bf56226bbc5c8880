#pragma once
#include <string>
#include <string_view>

namespace utils {

// `text` protected with the current user's data protection, so that only the
// same user on the same machine can recover it, as Base64 without line breaks.
[[nodiscard]] bool ProtectText(std::wstring_view text, std::wstring& protectedText);

// The clear text of what ProtectText gave. False for anything else: text that
// is not Base64, or data this user cannot unprotect; `text` is then left alone.
[[nodiscard]] bool UnprotectText(std::wstring_view protectedText, std::wstring& text);

} // namespace utils
