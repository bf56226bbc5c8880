#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>

namespace utils {

// UTF-8 bytes to UTF-16. Empty input is empty text; a conversion that gives
// nothing is a failure and leaves `text` empty.
[[nodiscard]] bool Utf8ToWide(const char* bytes, size_t length, std::wstring& text);

// UTF-16 to bytes in a code page (CP_UTF8 for files and request bodies, CP_ACP
// for the clipboard's plain-text format). Empty text gives no bytes.
[[nodiscard]] bool WideToCodePage(std::wstring_view text, UINT codePage, std::string& bytes);

// Zero-terminated bytes in the thread's ANSI code page to UTF-16; null or empty
// input gives empty text.
[[nodiscard]] bool AnsiToWide(const char* bytes, std::wstring& text);

// The UTF-8 bytes of `text` as %XX escapes, all but ASCII letters, digits and
// the characters of `keep`: a value that cannot add query arguments or change
// a path. A lone surrogate has no UTF-8 form: false, and `encoded` empty.
[[nodiscard]] bool PercentEncode(std::wstring_view text, std::string_view keep, std::wstring& encoded);
// What a script's encodeURIComponent keeps.
constexpr std::string_view kUriComponentKeeps = "-_.!~*'()";
// What RFC 3986 calls unreserved.
constexpr std::string_view kUnreservedKeeps = "-_.~";

// The text of an OLE Automation string; a null one is empty.
[[nodiscard]] std::wstring FromBstr(BSTR text);

// True when the path names an existing file or folder.
[[nodiscard]] bool FileExists(const std::wstring& path);

} // namespace utils
