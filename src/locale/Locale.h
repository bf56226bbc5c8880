#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "locale/LocaleObserver.h"

namespace locale {

// The interface texts of one language, read from Locales\<English name>\lang.json
// beside the program. Texts it does not have come from the program's string table.
//
// Load, ApplyTexts, WindowCaption, the help file and the observers belong to the
// user-interface thread. GetString and LanguageCode may be called from any
// thread: the string table is only ever replaced whole, under a lock.
class Locale {
public:
    struct WindowTexts {
        std::wstring caption;
        std::unordered_map<uint32_t, std::wstring> controls;
    };

    // `localesRoot` is the folder that holds the language folders; empty means
    // the program's own Locales folder.
    explicit Locale(std::wstring localesRoot = {});
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

    // Makes the locale of `language` current and tells the observers. On
    // failure the locale is left empty (every text is the built-in one) and
    // nobody is told; the language number is `language` either way.
    [[nodiscard]] bool Load(int language);

    // The locale's text for the id (an empty one included), else the string
    // table's, else the id as an unsigned decimal number.
    std::wstring GetString(UINT id) const;

    // The name a language number is shown by: the locale's Languages entry, else the language
    // table's English name; Auto-Detect is the locale's string for it. Any thread.
    std::wstring ShownLanguageName(int language) const;

    // The languages ordered by their shown names in the collation of the interface language,
    // Auto-Detect (when among them) first.
    void SortByShownName(std::vector<int>& languages) const;

    // Puts the caption (when not empty) and the texts of the Static and Button
    // children of `window` that have a record; false when there is none.
    bool ApplyTexts(HWND window, UINT windowId) const;

    // The caption of the window id's record, even when empty; else `defaultText`.
    std::wstring WindowCaption(UINT windowId, std::wstring_view defaultText) const;

    // The help.txt of the current language; true when that file exists.
    [[nodiscard]] bool HelpFilePath(std::wstring& path) const;
    // Its text, when it exists and is no larger than a lang.json may be; path is the one tried.
    [[nodiscard]] bool ReadHelpText(std::wstring& path, std::wstring& text) const;

    // Observers are told in registration order; they are not owned.
    void Register(LocaleObserver* observer);
    void Unregister(LocaleObserver* observer);

    int LanguageNumber() const { return language_; }
    const std::wstring& LanguageName() const { return name_; }
    std::wstring LanguageCode() const;
    const std::wstring& Author() const { return author_; }
    // Set by the first successful Load, never cleared.
    bool IsLoaded() const { return loaded_; }

private:
    struct Contents;

    bool FilePath(int language, std::wstring_view file, std::wstring& path) const;
    void Replace(Contents&& contents);
    void Notify();

    std::wstring root_;
    int language_ = 0;
    std::wstring name_;
    std::wstring author_;
    std::unordered_map<uint32_t, WindowTexts> windows_;
    bool loaded_ = false;
    locale::ObserverList<LocaleObserver> observers_;

    // Guards strings_, languageNames_ and code_, which other threads read.
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::unordered_map<uint32_t, std::wstring> strings_;
    std::unordered_map<uint32_t, std::wstring> languageNames_;
    std::wstring code_;
};

// The process-wide locale.
Locale& GetLocale();

// GetLocale().GetString(id).
std::wstring GetString(UINT id);

// GetLocale().ShownLanguageName(language).
std::wstring ShownLanguageName(int language);

} // namespace locale
