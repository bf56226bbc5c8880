/*
 * Builds the list of installed interface languages and puts it into an extended combo box.
 * ListInstalledLocales turns subfolder names into language numbers, loads each candidate into a
 * temporary Locale, and keeps those that succeed. FillLocaleList inserts the resulting items and
 * returns the selected index.
 */
#include "common/LocaleList.h"

#include <commctrl.h>

#include "app/DataFolder.h"
#include "common/Locale.h"
#include "services/Languages.h"
#include "utils/Folders.h"

namespace common {

std::vector<LocaleListItem> ListInstalledLocales(std::wstring_view localesRoot) {
    std::vector<LocaleListItem> items;
    std::wstring root(localesRoot);
    // The program's folder is looked up only when no root was given; a failed lookup gives an
    // empty list.
    if (root.empty() && !utils::LocalesPath(root, L"")) {
        return items;
    }
    for (const std::wstring& name : utils::SubfolderNames(root)) {
        const int language = services::LanguageFromName(name);
        if (!services::IsRealLanguage(language)) {
            continue;
        }
        Locale locale(root);
        if (!locale.Load(language)) {
            continue;
        }
        LocaleListItem item;
        item.language = language;
        item.text = services::LanguageName(language);
        if (language != services::kLanguageEnglish && !locale.LanguageName().empty()) {
            item.text += L" - ";
            item.text += locale.LanguageName();
        }
        item.image = language - 1;
        items.push_back(std::move(item));
    }
    return items;
}

int FillLocaleList(HWND combo, int currentLanguage, std::wstring_view localesRoot) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    int selected = -1;
    for (const LocaleListItem& locale : ListInstalledLocales(localesRoot)) {
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
        // In an extended combo box, index -1 appends the item at the end.
        item.iItem = -1;
        item.pszText = const_cast<wchar_t*>(locale.text.c_str());
        item.iImage = locale.image;
        item.iSelectedImage = locale.image;
        item.lParam = locale.language;
        const LRESULT index = SendMessageW(combo, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // The index comes from the control, so a failed insertion cannot shift it; the first match
        // wins.
        if (index >= 0 && locale.language == currentLanguage && selected < 0) {
            selected = static_cast<int>(index);
        }
    }
    // With no match this passes -1, which clears the selection.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return selected;
}

} // namespace common
