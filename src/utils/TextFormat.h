#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace utils {

// Fills a pattern that may come from a locale file, so it is never handed to a
// printf-style function: each %s, %u or %d takes the next argument as it is
// given, %% becomes %, and every other % sequence, as well as placeholders
// left over when the arguments run out, stays in the text unchanged.
std::wstring FillPlaceholders(std::wstring_view pattern, std::initializer_list<std::wstring_view> arguments);

// Fills the numbered places of a pattern that may come from a locale file ("%2 nach %1"): %1 to %9
// take that argument as it is given, in whatever order and as often as the pattern names them; %%
// becomes %. A place with no argument, and every other % sequence, stays in the text unchanged.
std::wstring FillNumbered(std::wstring_view pattern, std::initializer_list<std::wstring_view> arguments);

// The system's text for an error or result code, without its closing line break; empty when
// the system has none.
std::wstring SystemMessage(unsigned long code);

// The value as eight upper-case hexadecimal digits ("8007000E"), the way result codes are shown.
std::wstring HexCode(unsigned long value);

} // namespace utils
