#pragma once
#include <string>
#include <string_view>

namespace utils {

// Whether an address may be handed to the shell: "http://" or "https://" followed by a
// host, or "mailto:" followed by an address (schemes in any case), with no control
// character, space or quotation mark anywhere. Every other scheme (file:, javascript:,
// shell: ...), relative and empty addresses are refused, because the shell would run or
// open whatever its handler for them is.
[[nodiscard]] bool IsOpenableUrl(std::wstring_view url);

// Opens an address that IsOpenableUrl accepts with its registered handler (the default
// browser or mail program). True when the shell started it.
[[nodiscard]] bool OpenUrl(const std::wstring& url);

} // namespace utils
