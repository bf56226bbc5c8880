#pragma once
#include <cstdint>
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

// A count of 100-nanosecond steps since 1601, taken as the wall-clock time it is (no time-zone
// conversion), in the short date and short time forms of the locale `localeName` ("de-DE" gives
// "18.08.2025 14:05"); an empty name, or one the system does not know, takes the user's forms.
// Empty when the count lies past the calendar.
std::wstring ShortDateTime(uint64_t fileTime, const std::wstring& localeName);

// `userLocale` when it is of the same language as `languageLocale` (the user's "en-GB" for an
// "en-US"), so that a user keeps the forms of their region; otherwise `languageLocale`.
std::wstring LocaleOfLanguage(std::wstring_view languageLocale, std::wstring_view userLocale);

} // namespace utils
