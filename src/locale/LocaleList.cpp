#include "locale/LocaleList.h"

#include "languages/Languages.h"
#include "locale/Locale.h"
#include "utils/DataFolder.h"
#include "utils/Folders.h"

namespace locale {

namespace {

constexpr int kPortuguese = 44;

} // namespace

std::vector<LocaleListItem> ListInstalledLocales(std::wstring_view localesRoot) {
    std::vector<LocaleListItem> items;
    std::wstring root(localesRoot);
    if (root.empty() && !utils::LocalesPath(root, L"")) {
        return items;
    }
    for (const std::wstring& name : utils::SubfolderNames(root)) {
        const int language = languages::LanguageFromName(name);
        if (!languages::IsRealLanguage(language)) {
            continue;
        }
        Locale locale(root);
        if (!locale.Load(language)) {
            continue;
        }
        LocaleListItem item;
        item.language = language;
        item.text = languages::LanguageName(language);
        if (language != languages::kLanguageEnglish && !locale.LanguageName().empty()) {
            item.text += L" - ";
            item.text += locale.LanguageName();
        }
        item.image = language == kPortuguese ? kBrazilFlagImage : language - 1;
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace locale
