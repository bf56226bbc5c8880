/*
 * Shows the languages as a list with check boxes, where a check means the language is offered, and
 * writes the differences back to the settings on apply. Each row carries its language number in
 * lParam, so renaming and sorting the rows after a locale change keeps row, check mark and setting
 * together. Changes to the checks stay in the list view until OnApply compares them with the
 * settings, and the application window is told only when something differed.
 */
#include "windows/options/PageLanguages.h"

#include <commctrl.h>

#include <vector>

#include "controls/LanguageList.h"
#include "languages/Languages.h"
#include "locale/Locale.h"
#include "settings/Settings.h"
#include "ui/ControlHelpers.h"
#include "ui/Images.h"

namespace windows {

void PageLanguages::OnInit() {
    static_cast<void>(title_.Attach(Item(IDC_LANGUAGES_TITLE)));
    list_ = Item(IDC_LANGUAGES_LIST);
    ListView_SetExtendedListViewStyle(list_, LVS_EX_CHECKBOXES);
    // The shared flag list stays the program's: the list is made with LVS_SHAREIMAGELISTS.
    ListView_SetImageList(list_, ui::FlagImageList(), LVSIL_SMALL);
    const settings::Settings& settings = settings::GetSettings();
    for (int language : controls::ListedLanguages(false, true)) {
        const std::wstring name = locale::ShownLanguageName(language);
        LVITEMW row{};
        row.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        row.iItem = ListView_GetItemCount(list_);
        row.pszText = const_cast<wchar_t*>(name.c_str());
        // Images count from 0 and the language numbers used here from 1, so language 1 takes image
        // 0.
        row.iImage = language - 1;
        row.lParam = language;
        const int index = ListView_InsertItem(list_, &row);
        if (index >= 0) {
            ListView_SetCheckState(list_, index, settings.IsLanguageDisabled(language) ? FALSE : TRUE);
        }
    }
}

void PageLanguages::OnLocaleChanged() {
    // The rows keep their check marks: each is renamed, then all are put in the new names' order.
    std::vector<int> rank(languages::kLanguageCount, 0);
    const std::vector<int> order = controls::ListedLanguages(false, true);
    for (size_t i = 0; i < order.size(); ++i) {
        // Turns the order around into a place for each language: if language 7 comes third,
        // rank[7] becomes 2. A language not in the order keeps 0.
        rank[static_cast<size_t>(order[i])] = static_cast<int>(i);
    }
    const int count = ListView_GetItemCount(list_);
    for (int i = 0; i < count; ++i) {
        LVITEMW row{};
        row.mask = LVIF_PARAM;
        row.iItem = i;
        if (ListView_GetItem(list_, &row) && languages::IsRealLanguage(static_cast<int>(row.lParam))) {
            std::wstring name = locale::ShownLanguageName(static_cast<int>(row.lParam));
            ListView_SetItemText(list_, i, 0, name.data());
        }
    }
    // The sort finishes before the call returns, so the comparison may read the local rank through
    // the pointer.
    ListView_SortItems(
        list_,
        [](LPARAM a, LPARAM b, LPARAM ranks) -> int {
            const auto& byLanguage = *reinterpret_cast<const std::vector<int>*>(ranks);
            const auto at = [&byLanguage](LPARAM language) {
                return language >= 0 && static_cast<size_t>(language) < byLanguage.size()
                           ? byLanguage[static_cast<size_t>(language)]
                           : 0;
            };
            return at(a) - at(b);
        },
        reinterpret_cast<LPARAM>(&rank));
}

void PageLanguages::OnDestroy() {
    title_.Detach();
    ui::DestroyCheckBoxImages(list_);
    list_ = nullptr;
}

void PageLanguages::OnCommand(HWND, UINT code, UINT id) {
    if (id != IDC_LANGUAGES_ALL || code != BN_CLICKED) {
        return;
    }
    const int count = ListView_GetItemCount(list_);
    // One unchecked row is enough to check them all; only a fully checked list is cleared. With 3
    // of 5 rows checked, the first click checks all 5 and the second unchecks all 5.
    bool anyUnchecked = false;
    for (int i = 0; i < count && !anyUnchecked; ++i) {
        anyUnchecked = ListView_GetCheckState(list_, i) == FALSE;
    }
    for (int i = 0; i < count; ++i) {
        ListView_SetCheckState(list_, i, anyUnchecked ? TRUE : FALSE);
    }
}

void PageLanguages::OnApply() {
    settings::Settings& settings = settings::GetSettings();
    bool changed = false;
    const int count = ListView_GetItemCount(list_);
    for (int i = 0; i < count; ++i) {
        LVITEMW row{};
        row.mask = LVIF_PARAM;
        row.iItem = i;
        if (!ListView_GetItem(list_, &row)) {
            continue;
        }
        const int language = static_cast<int>(row.lParam);
        const bool checked = ListView_GetCheckState(list_, i) != FALSE;
        // Only rows that differ from the settings are written, so applying an untouched page
        // changes nothing and sends nothing.
        if (!checked && !settings.IsLanguageDisabled(language)) {
            settings.DisableLanguage(language);
            changed = true;
        } else if (checked && settings.IsLanguageDisabled(language)) {
            // Removal goes by position in the list and not by language number, so the position is
            // looked up first.
            for (size_t at = 0; at < settings.disabledLanguages.size(); ++at) {
                if (settings.disabledLanguages[at] == language) {
                    settings.RemoveDisabledLanguage(at);
                    break;
                }
            }
            changed = true;
        }
    }
    if (changed) {
        SendSettingsChanged(windows::kChangeDisabledLanguages);
    }
}

} // namespace windows
