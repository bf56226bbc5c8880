#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "locale/Locale.h"
#include "services/ServicesFactory.h"

namespace controls {

// What FillLanguageList puts into a language list.
struct LanguageListOptions {
    // An "Auto-Detect" entry first (item data 1).
    bool autoEntry = false;
    // The automatic entry names the first/second pair in the short form of AutoPairText.
    bool autoPair = false;
    // Languages in the DisabledLanguages setting are listed as well.
    bool includeDisabled = false;
    // Languages the current service does not support get the neutral image.
    bool markUnsupported = false;
};

// The language numbers a language list shows, in its order: Auto-Detect first when asked for, then
// the languages (those switched off in the settings only when asked for) sorted by their shown names
// in the interface language's collation.
[[nodiscard]] std::vector<int> ListedLanguages(bool autoEntry, bool includeDisabled,
                                               const locale::Locale& locale = locale::GetLocale());

// The automatic entry that names the first/second pair: "Auto (English–Russian)",
// short enough for the main window's target list.
[[nodiscard]] std::wstring AutoPairText(int first, int second, const locale::Locale& locale = locale::GetLocale());

// Fills an extended combo box (ComboBoxEx32) with the language list, flags
// included, fitted (FitComboItems), in the order of ListedLanguages, with the shown names; item data
// is the language number. The selected language is kept.
// Unsupported languages are those of the registry's current service; names and order are the locale's.
void FillLanguageList(HWND combo, const LanguageListOptions& options,
                      const services::ServicesFactory& registry = services::GetServicesFactory(),
                      const locale::Locale& locale = locale::GetLocale());

// Inserts an item with the image as normal and selected image; its index, or -1.
int AddListItem(const std::wstring& text, int image, HWND combo, int position, LPARAM data);
// The data of the item at index (the selected one for -1); 0 when there is none.
[[nodiscard]] LPARAM GetListItemData(int index, HWND combo);
// Selects the first item with that data; its index, or -1.
int SelectListItemByData(HWND combo, LPARAM data);

// Empties an extended combo box, fills it with the installed interface locales
// (the language number as item data) and selects the item of
// `currentLanguage`. The caller gives the box the flag image list; the box is fitted. Returns the
// selected index, or -1 when that language is not listed. `localesRoot` empty
// means the program's Locales folder.
int FillLocaleList(HWND combo, int currentLanguage, std::wstring_view localesRoot = {});

} // namespace controls
