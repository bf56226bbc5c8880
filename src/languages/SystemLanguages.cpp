#include "languages/SystemLanguages.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "languages/Languages.h"

namespace languages {

namespace {

struct WindowsLanguage {
    uint16_t id;
    int language;
};

// The Windows language identifiers that name one of our languages, sorted by
// identifier; every other identifier, each English variant among them, is English.
constexpr WindowsLanguage kWindowsLanguages[] = {
    {0x0401, 5},  // Arabic
    {0x0402, 9},  // Bulgarian
    {0x0403, 10}, // Catalan
    {0x0404, 12}, // Chinese (Traditional)
    {0x0405, 14}, // Czech
    {0x0406, 15}, // Danish
    {0x0407, 23}, // German
    {0x0408, 24}, // Greek
    {0x040A, 50}, // Spanish
    {0x040B, 19}, // Finnish
    {0x040C, 21}, // French
    {0x040D, 26}, // Hebrew
    {0x040E, 28}, // Hungarian
    {0x040F, 29}, // Icelandic
    {0x0410, 31}, // Italian
    {0x0411, 33}, // Japanese
    {0x0412, 35}, // Korean
    {0x0413, 16}, // Dutch
    {0x0414, 41}, // Norwegian
    {0x0415, 43}, // Polish
    {0x0416, 44}, // Portuguese
    {0x0418, 45}, // Romanian
    {0x0419, 46}, // Russian
    {0x041A, 13}, // Croatian
    {0x041B, 48}, // Slovak
    {0x041C, 4},  // Albanian
    {0x041D, 52}, // Swedish
    {0x041E, 53}, // Thai
    {0x041F, 54}, // Turkish
    {0x0420, 56}, // Urdu
    {0x0421, 30}, // Indonesian
    {0x0422, 55}, // Ukrainian
    {0x0423, 8},  // Belarusian
    {0x0424, 49}, // Slovenian
    {0x0425, 18}, // Estonian
    {0x0426, 36}, // Latvian
    {0x0427, 37}, // Lithuanian
    {0x042A, 57}, // Vietnamese
    {0x042B, 6},  // Armenian
    {0x042D, 7},  // Basque
    {0x0436, 2},  // Afrikaans
    {0x0437, 34}, // Georgian
    {0x0439, 27}, // Hindi
    {0x043D, 59}, // Yiddish
    {0x0441, 51}, // Swahili
    {0x0452, 58}, // Welsh
    {0x0456, 22}, // Galician
    {0x0464, 20}, // Filipino
    {0x0801, 5},  // Arabic
    {0x0804, 11}, // Chinese (Simplified)
    {0x0807, 23}, // German
    {0x080A, 50}, // Spanish
    {0x080C, 21}, // French
    {0x0810, 31}, // Italian
    {0x0813, 16}, // Dutch
    {0x0814, 41}, // Norwegian
    {0x0816, 44}, // Portuguese
    {0x0818, 45}, // Romanian
    {0x0819, 46}, // Russian
    {0x081A, 47}, // Serbian
    {0x081D, 52}, // Swedish
    {0x0C01, 5},  // Arabic
    {0x0C04, 11}, // Chinese (Simplified)
    {0x0C07, 23}, // German
    {0x0C0A, 50}, // Spanish (Spain, the modern sort Windows gives a Spanish system)
    {0x0C0C, 21}, // French
    {0x0C1A, 47}, // Serbian
    {0x1001, 5},  // Arabic
    {0x1004, 11}, // Chinese (Simplified)
    {0x1007, 23}, // German
    {0x100A, 50}, // Spanish
    {0x100C, 21}, // French
    {0x1401, 5},  // Arabic
    {0x1404, 11}, // Chinese (Simplified)
    {0x1407, 23}, // German
    {0x140A, 50}, // Spanish
    {0x140C, 21}, // French
    {0x1801, 5},  // Arabic
    {0x180A, 50}, // Spanish
    {0x180C, 21}, // French
    {0x1C01, 5},  // Arabic
    {0x1C0A, 50}, // Spanish
    {0x1C0C, 21}, // French
    {0x2001, 5},  // Arabic
    {0x200A, 50}, // Spanish
    {0x200C, 21}, // French (Réunion)
    {0x2401, 5},  // Arabic
    {0x240A, 50}, // Spanish
    {0x240C, 21}, // French
    {0x2801, 5},  // Arabic
    {0x280A, 50}, // Spanish
    {0x280C, 21}, // French
    {0x2C01, 5},  // Arabic
    {0x2C0A, 50}, // Spanish
    {0x2C0C, 21}, // French
    {0x3001, 5},  // Arabic
    {0x300A, 50}, // Spanish
    {0x300C, 21}, // French
    {0x3401, 5},  // Arabic
    {0x340A, 50}, // Spanish
    {0x340C, 21}, // French
    {0x3801, 5},  // Arabic
    {0x380A, 50}, // Spanish
    {0x380C, 21}, // French
    {0x3C01, 5},  // Arabic
    {0x3C0A, 50}, // Spanish
    {0x4001, 5},  // Arabic
    {0x400A, 50}, // Spanish
    {0x440A, 50}, // Spanish
    {0x480A, 50}, // Spanish
    {0x4C0A, 50}, // Spanish
    {0x500A, 50}, // Spanish
};

// The search below halves the table, so each identifier must stand once and in ascending order.
static_assert(std::adjacent_find(std::begin(kWindowsLanguages), std::end(kWindowsLanguages),
                                 [](const WindowsLanguage& a, const WindowsLanguage& b) { return a.id >= b.id; }) ==
              std::end(kWindowsLanguages));

} // namespace

int LanguageFromWindowsId(uint32_t id) {
    const auto key = static_cast<uint16_t>(id & 0xFFFF);
    const auto* entry = std::lower_bound(std::begin(kWindowsLanguages), std::end(kWindowsLanguages), key,
                                         [](const WindowsLanguage& e, uint16_t value) { return e.id < value; });
    return entry != std::end(kWindowsLanguages) && entry->id == key ? entry->language : kLanguageEnglish;
}

int SystemLanguage() {
    return LanguageFromWindowsId(GetSystemDefaultUILanguage());
}

void ChooseLanguagePair(int systemLanguage, const std::vector<int>& layoutLanguages, int& first, int& second) {
    std::vector<int> distinct;
    for (int language : layoutLanguages) {
        if (std::find(distinct.begin(), distinct.end(), language) == distinct.end()) {
            distinct.push_back(language);
        }
    }
    const int s = systemLanguage;
    if (distinct.empty()) {
        first = s;
        second = s == kLanguageEnglish ? kLanguageRussian : kLanguageEnglish;
    } else if (distinct.size() == 1) {
        const int a = distinct[0];
        if (a != s) {
            first = a;
            second = s;
        } else if (a == kLanguageEnglish) {
            first = kLanguageEnglish;
            second = kLanguageRussian;
        } else {
            first = a;
            second = kLanguageEnglish;
        }
    } else if (distinct.size() == 2) {
        const int a = distinct[0];
        const int b = distinct[1];
        if (a == kLanguageEnglish || b == kLanguageEnglish) {
            first = a == kLanguageEnglish ? b : a;
            second = kLanguageEnglish;
        } else if (s != a && s == b) {
            first = b;
            second = a;
        } else {
            first = a;
            second = b;
        }
    } else if (s == kLanguageEnglish) {
        first = distinct[0];
        second = distinct[1];
    } else {
        first = s;
        second = kLanguageEnglish;
    }
}

void DefaultLanguagePair(int& first, int& second) {
    std::vector<int> layoutLanguages;
    const int count = GetKeyboardLayoutList(0, nullptr);
    if (count > 0) {
        std::vector<HKL> layouts(static_cast<size_t>(count));
        const int filled = GetKeyboardLayoutList(count, layouts.data());
        for (int i = 0; i < filled && i < count; ++i) {
            const auto handle = reinterpret_cast<uintptr_t>(layouts[static_cast<size_t>(i)]);
            layoutLanguages.push_back(LanguageFromWindowsId(static_cast<uint32_t>(handle & 0xFFFF)));
        }
    }
    ChooseLanguagePair(SystemLanguage(), layoutLanguages, first, second);
}

} // namespace languages
