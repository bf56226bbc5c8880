/*
 * Maps language numbers to English names and back through one table. The same names serve as
 * locale folder names, so changing a spelling changes which folder is looked up.
 */
#include "languages/Languages.h"

namespace languages {

namespace {

// A name's position is its number: "German" at index 23 is language 23. With an entry too few the
// array would still compile and end in a null pointer.
constexpr const wchar_t* kLanguageNames[kLanguageCount] = {
    L"Unknown",
    L"Auto-Detect",
    L"Afrikaans",
    L"Azerbaijani",
    L"Albanian",
    L"Arabic",
    L"Armenian",
    L"Basque",
    L"Belarusian",
    L"Bulgarian",
    L"Catalan",
    L"Chinese (Simplified)",
    L"Chinese (Traditional)",
    L"Croatian",
    L"Czech",
    L"Danish",
    L"Dutch",
    L"English",
    L"Estonian",
    L"Finnish",
    L"Filipino",
    L"French",
    L"Galician",
    L"German",
    L"Greek",
    L"Haitian Creole",
    L"Hebrew",
    L"Hindi",
    L"Hungarian",
    L"Icelandic",
    L"Indonesian",
    L"Italian",
    L"Irish",
    L"Japanese",
    L"Georgian",
    L"Korean",
    L"Latvian",
    L"Lithuanian",
    L"Macedonian",
    L"Malay",
    L"Maltese",
    L"Norwegian",
    L"Persian",
    L"Polish",
    L"Portuguese",
    L"Romanian",
    L"Russian",
    L"Serbian",
    L"Slovak",
    L"Slovenian",
    L"Spanish",
    L"Swahili",
    L"Swedish",
    L"Thai",
    L"Turkish",
    L"Ukrainian",
    L"Urdu",
    L"Vietnamese",
    L"Welsh",
    L"Yiddish",
};

} // namespace

const wchar_t* LanguageName(int number) {
    if (number < 0 || number >= kLanguageCount) {
        return kLanguageNames[kLanguageUnknown];
    }
    return kLanguageNames[number];
}

int LanguageFromName(std::wstring_view name) {
    for (int number = 0; number < kLanguageCount; ++number) {
        if (name == kLanguageNames[number]) {
            return number;
        }
    }
    // Not 0, because the name "Unknown" itself gives 0 and "Auto-Detect" gives 1; callers that
    // need a real language must still test the result.
    return -1;
}

} // namespace languages
