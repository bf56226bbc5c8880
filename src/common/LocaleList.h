#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace common {

// One installed interface language, as the interface-language list shows it.
struct LocaleListItem {
    int language = 0;  // language number, 2 to 59
    std::wstring text; // "German - Deutsch"; the English name alone for English
    int image = 0;     // flag image: language number - 1
};

// The locale folders whose names are language names and whose lang.json loads,
// in the order the file system lists them. `localesRoot` empty means the
// program's Locales folder. The current locale is not touched.
std::vector<LocaleListItem> ListInstalledLocales(std::wstring_view localesRoot = {});

// Empties an extended combo box, fills it with the installed locales (the
// language number as item data) and selects the item of `currentLanguage`.
// The caller gives the box the flag image list. Returns the selected index, or
// -1 when that language is not listed.
int FillLocaleList(HWND combo, int currentLanguage, std::wstring_view localesRoot = {});

} // namespace common
