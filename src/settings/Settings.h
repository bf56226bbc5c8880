#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "languages/Languages.h"
#include "net/ConnectionSettings.h"

namespace settings {

// The options file in the data folder.
constexpr const wchar_t* kOptionsFile = L"Options.json";

// What the mouse gesture does. The numbers are stored in Options.json.
enum class MouseMode : int {
    ShowIcons = 0,       // the strip of icons next to the selection
    ShowTranslation = 1, // the translation in the popup at once
};

// The text sizes, in points, that the main window and the popup accept.
constexpr int kTextSizeMin = 8;
constexpr int kTextSizeMax = 72;

// The longest time-out the file may ask for, in milliseconds: longer ones are
// taken for a slip (a minute holds every connection a user waits for).
constexpr int kTimeoutMax = 60000;

// The hot key value of Ctrl pressed twice: the double-press bit with Ctrl.
constexpr uint16_t kHotKeyDoubleCtrl = 33280;

// The user's preferences, kept in Options.json in the data folder. The record
// is written on the user-interface thread only. The connection fields (the
// time-out and the proxy's) are copied by other threads: change them only
// through SetConnectionSettings, and read them off the user-interface thread
// only through GetConnectionSettings. The service hosts are read on the
// user-interface thread and handed to the threads that ask those services. The initialisers are the fixed defaults, and
// the only place of them (the table of fields that reads and writes the file
// names none); ResetSettings adds those that depend on the system.
struct Settings {
    // General
    int translateServiceId = 1;
    // The service that reads the text of pictures: the local engine's by default.
    int textRecognitionServiceId = 15;
    WINDOWPLACEMENT windowMainPlacement{};
    WINDOWPLACEMENT windowOptionsPlacement{};
    WINDOWPLACEMENT windowKeyboardPlacement{};
    WINDOWPLACEMENT windowHistoryPlacement{};
    // The dots per inch each placement was saved at; 0 (a file of an earlier version) means 96.
    int windowMainPlacementDpi = 0;
    int windowOptionsPlacementDpi = 0;
    int windowKeyboardPlacementDpi = 0;
    int windowHistoryPlacementDpi = 0;
    int languageUI = languages::kLanguageEnglish;
    int languageFrom = languages::kLanguageAuto;
    int languageTo = languages::kLanguageAuto;
    int languageKeyboard = languages::kLanguageEnglish;
    MouseMode mouseMode = MouseMode::ShowIcons;
    bool mouseModeOn = false;
    int textSize = 9;
    bool instantTranslation = false;
    bool backTranslation = false;
    int backTranslationHeight = 30;
    bool readPhonetically = false;
    // The main window asks every enabled service at once and shows their translations side by side.
    bool compareServices = false;
    bool spellChecking = true;
    bool useSmartDetection = true;
    bool enableHistory = true;
    // When the current service cannot be reached, the other enabled services are tried.
    bool fallbackToOtherServices = true;

    // AutoDetection
    int languageFirst = languages::kLanguageEnglish;
    int languageSecond = languages::kLanguageRussian;

    // Internet
    int timeout = 10000; // milliseconds
    // Where spell checking and search suggestions are asked, in a form net::ParseHttpHost takes; empty asks
    // nobody. There is no public spelling service to fall back on.
    std::wstring spellHost;
    std::wstring suggestHost = L"https://suggestqueries.google.com";
    // Where the about box asks for the latest version ("/version"); empty asks nobody.
    std::wstring updateHost;

    // Proxy
    net::ProxyType proxyType = net::ProxyType::System;
    std::wstring host;
    uint32_t port = 8080;
    std::wstring username;
    std::wstring password; // clear text, in memory only

    // HotKeys
    bool enableHotKeys = true;
    uint16_t hotKeyMainWindow = kHotKeyDoubleCtrl;
    uint16_t hotKeyPopupWindow = 593; // Ctrl+Q
    uint16_t hotKeyWebSearch = 599;   // Ctrl+W
    uint16_t hotKeyListenText = 581;  // Ctrl+E
    uint16_t hotKeyCopyTranslation = 0;
    uint16_t hotKeyReplaceSelection = 0;
    uint16_t hotKeyTranslateRegion = 0;
    uint16_t hotKeyTranslatePicture = 0;

    // Appearance
    bool enableWindowStyle = false;
    COLORREF colorBack = RGB(248, 248, 248);
    COLORREF colorText = RGB(51, 51, 51);
    COLORREF colorFrame = RGB(204, 204, 204);
    int popupIcons = 14;
    bool popupCompareServices = false;

    std::vector<int> disabledServices;
    std::vector<int> disabledLanguages;
    std::vector<int> servicesOrder{1, 5, 12, 13, 9, 7, 11};

    bool IsServiceDisabled(int id) const;
    // Adds the id unless it is already there.
    void DisableService(int id);
    // Removes the entry at `index` of disabledServices; false when out of range.
    bool RemoveDisabledService(size_t index);

    bool IsLanguageDisabled(int id) const;
    void DisableLanguage(int id);
    bool RemoveDisabledLanguage(size_t index);
};

// The process-wide record.
Settings& GetSettings();

// Every field to its default; the language defaults come from the system.
void ResetSettings();

// Resets, then reads Options.json from the data folder. Without that file (the
// first run, or no data folder) Defaults.json beside the program is read
// instead when it exists; the program never writes it. True when there is no
// file or it was read; false when the data folder, the read or the parse
// failed, the defaults then standing. A file whose content cannot be read is
// kept aside (as KeepUnreadableOptions does) before SaveSettings replaces it,
// and one that another program held open is never written over by
// SaveSettings: the user's settings are not replaced by the defaults.
[[nodiscard]] bool LoadSettings();
// The same with the options file at `path`.
[[nodiscard]] bool LoadOptionsFile(const std::wstring& path);
// The same from a file, which is only read.
[[nodiscard]] bool LoadSettingsFrom(const std::wstring& path);

// Renames the options file at `path` to the same name with ".unreadable"
// appended, replacing an earlier one. True when it was renamed.
[[nodiscard]] bool KeepUnreadableOptions(const std::wstring& path);

// Writes the whole record to Options.json; false, writing nothing, when the file
// LoadSettings found could not be read or kept aside.
[[nodiscard]] bool SaveSettings();
[[nodiscard]] bool SaveOptionsFile(const std::wstring& path);
[[nodiscard]] bool SaveSettingsTo(const std::wstring& path);

// The settings an HTTP connection is opened with, copied under a lock.
net::ConnectionSettings GetConnectionSettings();
// User-interface thread only.
void SetConnectionSettings(const net::ConnectionSettings& connection);

} // namespace settings
