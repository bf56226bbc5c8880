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

// By number, as the names above; the region is the one most of a language's users have.
constexpr const wchar_t* kLocaleNames[kLanguageCount] = {
    L"",           L"",
    L"af-ZA",      // Afrikaans
    L"az-Latn-AZ", // Azerbaijani
    L"sq-AL",      // Albanian
    L"ar-SA",      // Arabic
    L"hy-AM",      // Armenian
    L"eu-ES",      // Basque
    L"be-BY",      // Belarusian
    L"bg-BG",      // Bulgarian
    L"ca-ES",      // Catalan
    L"zh-CN",      // Chinese (Simplified)
    L"zh-TW",      // Chinese (Traditional)
    L"hr-HR",      // Croatian
    L"cs-CZ",      // Czech
    L"da-DK",      // Danish
    L"nl-NL",      // Dutch
    L"en-US",      // English
    L"et-EE",      // Estonian
    L"fi-FI",      // Finnish
    L"fil-PH",     // Filipino
    L"fr-FR",      // French
    L"gl-ES",      // Galician
    L"de-DE",      // German
    L"el-GR",      // Greek
    L"ht-HT",      // Haitian Creole
    L"he-IL",      // Hebrew
    L"hi-IN",      // Hindi
    L"hu-HU",      // Hungarian
    L"is-IS",      // Icelandic
    L"id-ID",      // Indonesian
    L"it-IT",      // Italian
    L"ga-IE",      // Irish
    L"ja-JP",      // Japanese
    L"ka-GE",      // Georgian
    L"ko-KR",      // Korean
    L"lv-LV",      // Latvian
    L"lt-LT",      // Lithuanian
    L"mk-MK",      // Macedonian
    L"ms-MY",      // Malay
    L"mt-MT",      // Maltese
    L"nb-NO",      // Norwegian
    L"fa-IR",      // Persian
    L"pl-PL",      // Polish
    L"pt-BR",      // Portuguese
    L"ro-RO",      // Romanian
    L"ru-RU",      // Russian
    L"sr-Latn-RS", // Serbian
    L"sk-SK",      // Slovak
    L"sl-SI",      // Slovenian
    L"es-ES",      // Spanish
    L"sw-KE",      // Swahili
    L"sv-SE",      // Swedish
    L"th-TH",      // Thai
    L"tr-TR",      // Turkish
    L"uk-UA",      // Ukrainian
    L"ur-PK",      // Urdu
    L"vi-VN",      // Vietnamese
    L"cy-GB",      // Welsh
    L"yi-001",     // Yiddish
};

} // namespace

const wchar_t* LanguageName(int number) {
    if (number < 0 || number >= kLanguageCount) {
        return kLanguageNames[kLanguageUnknown];
    }
    return kLanguageNames[number];
}

const wchar_t* LocaleName(int number) {
    return IsRealLanguage(number) ? kLocaleNames[number] : L"";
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
