/*
 * Fills extended combo boxes with translation languages or with installed interface locales. Each
 * item carries its language id as item data, and selections are restored through that id because
 * positions change with sorting and filtering. Both fill functions fit the box first, empty it,
 * add the items, select one and widen the list last, since its width depends on the items present.
 */
#include "controls/LanguageList.h"

#include <commctrl.h>

#include "controls/FittedComboItems.h"
#include "languages/Languages.h"
#include "locale/Locale.h"
#include "locale/LocaleList.h"
#include "resource.h"
#include "settings/Settings.h"
#include "ui/ControlHelpers.h"
#include "ui/Images.h"
#include "utils/TextFormat.h"

namespace controls {

std::vector<int> ListedLanguages(bool autoEntry, bool includeDisabled, const locale::Locale& locale) {
    const settings::Settings& settings = settings::GetSettings();
    std::vector<int> listed;
    if (autoEntry) {
        listed.push_back(languages::kLanguageAuto);
    }
    for (int language = languages::kLanguageFirstReal; language <= languages::kLanguageLastReal; ++language) {
        if (includeDisabled || !settings.IsLanguageDisabled(language)) {
            listed.push_back(language);
        }
    }
    // Sorting comes last and covers the automatic entry too, so the order of insertion above does
    // not decide its place.
    locale.SortByShownName(listed);
    return listed;
}

void FillLanguageList(HWND combo, const LanguageListOptions& options, const services::ServicesFactory& registry,
                      const locale::Locale& locale) {
    SendMessageW(combo, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(ui::FlagImageList()));
    FitComboItems(combo);
    // The language stays selected, not the position: switching languages off moves the others.
    const LRESULT selected = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // The id has to be read before the reset below discards the items. The -1 for no selection is
    // never looked up, because the check after the loop tests selected first.
    const LPARAM language = selected != CB_ERR ? GetListItemData(static_cast<int>(selected), combo) : -1;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);

    const settings::Settings& settings = settings::GetSettings();
    // Null when marking is off, and then every real language keeps its own image.
    const services::ITranslateService* current = options.markUnsupported ? registry.CurrentService() : nullptr;
    for (int language : ListedLanguages(options.autoEntry, options.includeDisabled, locale)) {
        if (language == languages::kLanguageAuto) {
            const std::wstring text = options.autoPair
                                          ? AutoPairText(settings.languageFirst, settings.languageSecond, locale)
                                          : locale.ShownLanguageName(languages::kLanguageAuto);
            AddListItem(text, 0, combo, -1, languages::kLanguageAuto);
            continue;
        }
        // Images are numbered one below the language ids: language 5 gets image 4. A language the
        // current service does not support gets image 0, the one the automatic entry uses.
        const int image = current != nullptr && !current->IsLanguageSupported(language) ? 0 : language - 1;
        AddListItem(locale.ShownLanguageName(language), image, combo, -1, language);
    }
    // A language that is gone gives the list's first item.
    if (selected == CB_ERR || SelectListItemByData(combo, language) < 0) {
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
    }
    WidenListToItems(combo);
}

int AddListItem(const std::wstring& text, int image, HWND combo, int position, LPARAM data) {
    return ui::InsertExComboItem(combo, position, text, image, data);
}

LPARAM GetListItemData(int index, HWND combo) {
    return ui::GetExComboItemData(combo, index);
}

int SelectListItemByData(HWND combo, LPARAM data) {
    return ui::SelectExComboItemByData(combo, data);
}

std::wstring AutoPairText(int first, int second, const locale::Locale& locale) {
    return utils::FillNumbered(locale.GetString(IDS_AUTO_PAIR),
                               {locale.ShownLanguageName(first), locale.ShownLanguageName(second)});
}

// Returns the index of the selected item, or -1 when no installed locale has currentLanguage.
int FillLocaleList(HWND combo, int currentLanguage, std::wstring_view localesRoot) {
    FitComboItems(combo);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    int selected = -1;
    for (const locale::LocaleListItem& installed : locale::ListInstalledLocales(localesRoot)) {
        const int index = AddListItem(installed.text, installed.image, combo, -1, installed.language);
        // The first match wins if several locales share a language, and an item that could not be
        // added is never selected.
        if (index >= 0 && installed.language == currentLanguage && selected < 0) {
            selected = index;
        }
    }
    // With -1, CB_SETCURSEL clears the selection, so the box stays blank instead of falling back
    // to the first item as FillLanguageList does.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    WidenListToItems(combo);
    return selected;
}

} // namespace controls
