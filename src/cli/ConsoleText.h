#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace cli {

// Writes text to standard output or standard error (STD_OUTPUT_HANDLE,
// STD_ERROR_HANDLE): as UTF-16 through the console when the handle is one, as
// UTF-8 bytes when it is redirected to a file or a pipe.
bool WriteStandardText(DWORD stream, std::wstring_view text);

// Reads standard input to its end: UTF-16 from a console, UTF-8 from a file or
// a pipe. Capped and trimmed like the command line's text (TextFromInput);
// false when the input cannot be read.
[[nodiscard]] bool ReadStandardInput(std::wstring& text);

} // namespace cli
