/*
 * Fills the general options from the settings and, on Apply, writes back only what differs. Most
 * changes are followed by a notice of their own, so that only the subject that changed is
 * announced. An empty selection means "leave as it is" throughout: a text size the list lacks or a
 * language reading as 0 does not overwrite the stored value. Starting with Windows is not kept in
 * the settings object but asked for and set through its own functions.
 */
#include "windows/options/PageBasics.h"

#include <commctrl.h>

#include <cwchar>
#include <string>

#include "controls/LanguageList.h"
#include "locale/Locale.h"
#include "settings/Settings.h"
#include "settings/StartWithWindows.h"
#include "ui/ControlHelpers.h"
#include "ui/Images.h"
#include "utils/DataFolder.h"

namespace windows {

namespace {

constexpr const wchar_t* kTextSizes[] = {L"8",  L"9",  L"10", L"11", L"12", L"14", L"16", L"18",
                                         L"20", L"22", L"24", L"26", L"28", L"36", L"48", L"72"};

} // namespace

void PageBasics::OnInit() {
    const settings::Settings& settings = settings::GetSettings();
    // In the order of titles_, which has exactly three places; another title needs a larger array
    // in the header too.
    const int titleIds[] = {IDC_BASICS_TITLE_GENERAL, IDC_BASICS_TITLE_AUTO, IDC_BASICS_TITLE_HISTORY};
    for (size_t i = 0; i < titles_.size(); ++i) {
        static_cast<void>(titles_[i].Attach(Item(titleIds[i])));
    }

    if (utils::IsPortable()) {
        // Greyed, and the note beside it says why.
        EnableWindow(Item(IDC_BASICS_START_WITH_WINDOWS), FALSE);
        ShowWindow(Item(IDC_BASICS_START_NOTE), SW_SHOWNA);
        // Called for the note's text alone: the language lists are still empty at this point, so
        // their count of 0 makes OnLocaleChanged pass them over.
        OnLocaleChanged();
    } else {
        SetChecked(IDC_BASICS_START_WITH_WINDOWS, settings::IsStartWithWindows());
    }

    HWND interfaceList = Item(IDC_BASICS_INTERFACE);
    SendMessageW(interfaceList, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(ui::FlagImageList()));
    controls::FillLocaleList(interfaceList, locale::GetLocale().LanguageNumber());
    ui::FitExComboDropDown(interfaceList);

    HWND sizes = Item(IDC_BASICS_TEXT_SIZE);
    for (const wchar_t* size : kTextSizes) {
        SendMessageW(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
    }
    // Only the size itself is selected: a size the list does not offer leaves it without a selection, and so
    // stays as it is unless the user picks another one.
    const std::wstring size = std::to_wstring(settings.textSize);
    // The exact search matters because sizes share digits: a search by prefix could take "1" for
    // "10". The -1 starts it at the top of the list.
    const LRESULT found =
        SendMessageW(sizes, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(size.c_str()));
    // A stored size of 13 is not found, which gives CB_ERR (-1), and CB_SETCURSEL with -1 clears
    // the selection.
    SendMessageW(sizes, CB_SETCURSEL, static_cast<WPARAM>(found), 0);

    controls::LanguageListOptions options;
    options.includeDisabled = true;
    controls::FillLanguageList(Item(IDC_BASICS_FIRST), options);
    controls::FillLanguageList(Item(IDC_BASICS_SECOND), options);
    controls::SelectListItemByData(Item(IDC_BASICS_FIRST), settings.languageFirst);
    controls::SelectListItemByData(Item(IDC_BASICS_SECOND), settings.languageSecond);

    SetChecked(IDC_BASICS_ENABLE_HISTORY, settings.enableHistory);
}

void PageBasics::OnLocaleChanged() {
    SetWindowTextW(Item(IDC_BASICS_START_NOTE), locale::GetString(IDS_START_ONLY_INSTALLED).c_str());
    // The languages' names and their order are the interface language's; each list keeps its choice.
    controls::LanguageListOptions options;
    // Must match the options used in OnInit, or a change of interface language would alter which
    // languages are offered.
    options.includeDisabled = true;
    for (const int list : {IDC_BASICS_FIRST, IDC_BASICS_SECOND}) {
        if (SendMessageW(Item(list), CB_GETCOUNT, 0, 0) > 0) {
            controls::FillLanguageList(Item(list), options);
        }
    }
}

void PageBasics::OnDestroy() {
    // The controls go with the dialog but this object stays, so the titles are released for the
    // next opening to attach again.
    for (controls::StaticCtrl& title : titles_) {
        title.Detach();
    }
}

void PageBasics::OnApply() {
    settings::Settings& settings = settings::GetSettings();

    locale::Locale& locale = locale::GetLocale();
    const int language = static_cast<int>(controls::GetListItemData(-1, Item(IDC_BASICS_INTERFACE)));
    // 0 counts as no choice. Comparing with the language in use avoids loading the same one again
    // on every Apply.
    if (language != 0 && language != locale.LanguageNumber()) {
        static_cast<void>(locale.Load(language));
    }

    // Nothing chosen keeps the stored size, even one the list does not offer.
    const std::wstring size = ui::GetComboCurrentText(Item(IDC_BASICS_TEXT_SIZE));
    if (!size.empty()) {
        const int value = static_cast<int>(std::wcstol(size.c_str(), nullptr, 10));
        // For example, "14" picked over a stored 12 is stored and announced; picking 12 again does
        // nothing.
        if (value != settings.textSize) {
            settings.textSize = value;
            SendSettingsChanged(windows::kChangeTextSize);
        }
    }

    // In portable mode OnInit leaves the box disabled and never fills it, so its unchecked state
    // says nothing about what the user wants and must not be acted on.
    if (!utils::IsPortable()) {
        const bool start = IsChecked(IDC_BASICS_START_WITH_WINDOWS);
        if (start != settings::IsStartWithWindows()) {
            static_cast<void>(settings::SetStartWithWindows(start));
        }
    }

    const int first = static_cast<int>(controls::GetListItemData(-1, Item(IDC_BASICS_FIRST)));
    const int second = static_cast<int>(controls::GetListItemData(-1, Item(IDC_BASICS_SECOND)));
    // The two languages are stored as a pair: if either list has no choice, neither is touched.
    // When only the second one differs, both are written and a single notice is sent.
    if ((first != 0 && second != 0) && (first != settings.languageFirst || second != settings.languageSecond)) {
        settings.languageFirst = first;
        settings.languageSecond = second;
        SendSettingsChanged(windows::kChangeLanguagePair);
    }

    const bool history = IsChecked(IDC_BASICS_ENABLE_HISTORY);
    if (history != settings.enableHistory) {
        settings.enableHistory = history;
        SendSettingsChanged(windows::kChangeHistory);
    }
}

} // namespace windows
