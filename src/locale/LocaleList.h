#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace locale {

// One installed interface language, as the interface-language list shows it.
struct LocaleListItem {
    int language = 0;  // language number, 2 to 59
    std::wstring text; // "German - Deutsch"; the English name alone for English
    int image = 0;     // flag image: language number - 1, or kBrazilFlagImage
};

// The flag strips' image after the languages' flags: Brazil's, for the Portuguese interface,
// whose texts are Brazilian Portuguese (the language Portuguese keeps Portugal's flag).
constexpr int kBrazilFlagImage = 59;

// The locale folders whose names are language names and whose lang.json loads,
// in the order the file system lists them. `localesRoot` empty means the
// program's Locales folder. The current locale is not touched.
std::vector<LocaleListItem> ListInstalledLocales(std::wstring_view localesRoot = {});

} // namespace locale
