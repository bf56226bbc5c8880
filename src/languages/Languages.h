#pragma once
#include <string_view>

namespace languages {

// Language numbers are stored in files, so their order is fixed.
constexpr int kLanguageUnknown = 0;
constexpr int kLanguageAuto = 1;
constexpr int kLanguageFirstReal = 2;
constexpr int kLanguageLastReal = 59;
constexpr int kLanguageCount = 60;
constexpr int kLanguageEnglish = 17;
constexpr int kLanguageRussian = 46;

// A real language (2 to 59), as opposed to unknown or automatic detection.
constexpr bool IsRealLanguage(int number) {
    return number >= kLanguageFirstReal && number <= kLanguageLastReal;
}

// The English name of a language number; "Unknown" for numbers outside the table.
const wchar_t* LanguageName(int number);

// The locale name of a language number ("de-DE"), as the system's date, time and sorting
// functions take it; one region stands for each language. Empty outside the real languages.
const wchar_t* LocaleName(int number);

// The number whose English name is exactly `name` (case-sensitive), or -1.
int LanguageFromName(std::wstring_view name);

} // namespace languages
