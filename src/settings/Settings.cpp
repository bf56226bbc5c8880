#include "settings/Settings.h"

#include "settings/Placement.h"

#include "json/Value.h"

#include <windows.h>
#include <uxtheme.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "utils/DataFolder.h"
#include "json/TextFile.h"
#include "languages/Languages.h"
#include "languages/SystemLanguages.h"
#include "utils/ProtectedText.h"
#include "utils/SrwLock.h"
#include "utils/TextConversion.h"

namespace settings {

namespace {

constexpr const wchar_t* kOptionsFile = L"Options.json";

// Guards the connection fields of the record against copies made by other threads.
SRWLOCK g_connectionLock = SRWLOCK_INIT;

Settings DefaultSettings() {
    Settings settings;
    settings.languageUI = languages::SystemLanguage();
    languages::DefaultLanguagePair(settings.languageFirst, settings.languageSecond);
    // The custom style stands in for visual styles where the system draws none.
    settings.enableWindowStyle = !IsAppThemed();
    return settings;
}

Settings& Record() {
    static Settings settings = DefaultSettings();
    return settings;
}

void StoreRecord(Settings&& settings) {
    Settings& record = Record();
    const utils::ExclusiveLock lock(g_connectionLock);
    record = std::move(settings);
}

// --- Reading ---------------------------------------------------------------

int32_t Low32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFFFFFFFu));
}

void ReadInt(const json::Object& section, std::wstring_view name, int& field) {
    if (const json::Integer* value = section.GetInteger(name)) {
        field = Low32(value->Get());
    }
}

void ReadUnsigned(const json::Object& section, std::wstring_view name, uint32_t& field) {
    if (const json::Integer* value = section.GetInteger(name)) {
        field = static_cast<uint32_t>(Low32(value->Get()));
    }
}

void ReadHotKey(const json::Object& section, std::wstring_view name, uint16_t& field) {
    if (const json::Integer* value = section.GetInteger(name)) {
        field = static_cast<uint16_t>(static_cast<uint64_t>(value->Get()) & 0xFFFFu);
    }
}

void ReadBool(const json::Object& section, std::wstring_view name, bool& field) {
    if (const json::Boolean* value = section.GetBoolean(name)) {
        field = value->Get();
    }
}

void ReadString(const json::Object& section, std::wstring_view name, std::wstring& field) {
    if (const json::String* value = section.GetString(name)) {
        field = value->Get();
    }
}

void ReadPlacement(const json::Object& section, std::wstring_view name, WINDOWPLACEMENT& field) {
    if (const json::String* value = section.GetString(name)) {
        field = PlacementFromText(value->Get());
    }
}

void ReadIdList(const json::Object& root, std::wstring_view name, std::vector<int>& list, bool unique) {
    const json::Array* array = root.GetArray(name);
    if (array == nullptr) {
        return;
    }
    list.clear();
    for (size_t i = 0; i < array->Count(); ++i) {
        const json::Integer* element = array->AtInteger(i);
        if (element == nullptr) {
            continue;
        }
        const int id = Low32(element->Get());
        if (!unique || std::find(list.begin(), list.end(), id) == list.end()) {
            list.push_back(id);
        }
    }
}

void ApplyGeneral(const json::Object& general, Settings& s) {
    ReadInt(general, L"TranslateServiceId", s.translateServiceId);
    if (s.translateServiceId == 0) {
        s.translateServiceId = 1;
    }
    ReadPlacement(general, L"WindowMainPlacement", s.windowMainPlacement);
    ReadPlacement(general, L"WindowOptionsPlacement", s.windowOptionsPlacement);
    ReadPlacement(general, L"WindowKeyboardPlacement", s.windowKeyboardPlacement);
    ReadPlacement(general, L"WindowHistoryPlacement", s.windowHistoryPlacement);
    ReadInt(general, L"LanguageUI", s.languageUI);
    if (!languages::IsRealLanguage(s.languageUI)) {
        s.languageUI = languages::SystemLanguage();
    }
    ReadInt(general, L"LanguageFrom", s.languageFrom);
    if (s.languageFrom != languages::kLanguageAuto && !languages::IsRealLanguage(s.languageFrom)) {
        s.languageFrom = languages::kLanguageAuto;
    }
    ReadInt(general, L"LanguageTo", s.languageTo);
    if (s.languageTo != languages::kLanguageAuto && !languages::IsRealLanguage(s.languageTo)) {
        s.languageTo = languages::kLanguageAuto;
    }
    ReadInt(general, L"LanguageKeyboard", s.languageKeyboard);
    if (!languages::IsRealLanguage(s.languageKeyboard)) {
        s.languageKeyboard = languages::kLanguageEnglish;
    }
    int mouseMode = static_cast<int>(s.mouseMode);
    ReadInt(general, L"MouseMode", mouseMode);
    s.mouseMode = static_cast<MouseMode>(mouseMode);
    if (s.mouseMode != MouseMode::ShowIcons && s.mouseMode != MouseMode::ShowTranslation) {
        s.mouseMode = MouseMode::ShowIcons;
    }
    ReadBool(general, L"MouseModeOn", s.mouseModeOn);
    ReadInt(general, L"TextSize", s.textSize);
    s.textSize = std::clamp(s.textSize, 8, 72);
    ReadBool(general, L"InstantTranslation", s.instantTranslation);
    ReadBool(general, L"BackTranslation", s.backTranslation);
    ReadInt(general, L"BackTranslationHeight", s.backTranslationHeight);
    ReadBool(general, L"ReadPhonetically", s.readPhonetically);
    ReadBool(general, L"SpellChecking", s.spellChecking);
    ReadBool(general, L"UseSmartDetection", s.useSmartDetection);
    ReadBool(general, L"EnableHistory", s.enableHistory);
}

void ApplyAutoDetection(const json::Object& section, Settings& s) {
    ReadInt(section, L"LanguageFirst", s.languageFirst);
    ReadInt(section, L"LanguageSecond", s.languageSecond);
    if (!languages::IsRealLanguage(s.languageFirst) || !languages::IsRealLanguage(s.languageSecond)) {
        languages::DefaultLanguagePair(s.languageFirst, s.languageSecond);
    }
}

void ApplyProxy(const json::Object& section, Settings& s) {
    int proxyType = static_cast<int>(s.proxyType);
    ReadInt(section, L"ProxyType", proxyType);
    s.proxyType = static_cast<net::ProxyType>(proxyType);
    ReadString(section, L"Host", s.host);
    ReadUnsigned(section, L"Port", s.port);
    ReadString(section, L"Username", s.username);
    if (const json::String* value = section.GetString(L"Password")) {
        // A hand-edited file may hold the password itself; it is protected at the next save.
        if (!utils::UnprotectText(value->Get(), s.password)) {
            s.password = value->Get();
        }
    }
}

void ApplyHotKeys(const json::Object& section, Settings& s) {
    ReadBool(section, L"EnableHotKeys", s.enableHotKeys);
    const json::Boolean* doubleCtrl = section.GetBoolean(L"UseDoubleCtrl");
    if (doubleCtrl != nullptr && doubleCtrl->Get()) {
        s.hotKeyMainWindow = kHotKeyDoubleCtrl;
    } else {
        ReadHotKey(section, L"HotKeyMainWindow", s.hotKeyMainWindow);
    }
    ReadHotKey(section, L"HotKeyPopupWindow", s.hotKeyPopupWindow);
    ReadHotKey(section, L"HotKeyWebSearch", s.hotKeyWebSearch);
    ReadHotKey(section, L"HotKeyListenText", s.hotKeyListenText);
    ReadHotKey(section, L"HotKeyCopyTranslation", s.hotKeyCopyTranslation);
    ReadHotKey(section, L"HotKeyReplaceSelection", s.hotKeyReplaceSelection);
}

void ApplyAppearance(const json::Object& section, Settings& s) {
    ReadBool(section, L"EnableWindowStyle", s.enableWindowStyle);
    uint32_t colour = s.colorBack;
    ReadUnsigned(section, L"ColorBack", colour);
    s.colorBack = colour;
    colour = s.colorText;
    ReadUnsigned(section, L"ColorText", colour);
    s.colorText = colour;
    colour = s.colorFrame;
    ReadUnsigned(section, L"ColorFrame", colour);
    s.colorFrame = colour;
    ReadInt(section, L"PopupIcons", s.popupIcons);
}

void ApplyDocument(const json::Object& root, Settings& s) {
    if (const json::Object* section = root.GetObject(L"General")) {
        ApplyGeneral(*section, s);
    }
    if (const json::Object* section = root.GetObject(L"AutoDetection")) {
        ApplyAutoDetection(*section, s);
    }
    if (const json::Object* section = root.GetObject(L"Internet")) {
        ReadInt(*section, L"Timeout", s.timeout);
    }
    if (const json::Object* section = root.GetObject(L"Proxy")) {
        ApplyProxy(*section, s);
    }
    if (const json::Object* section = root.GetObject(L"HotKeys")) {
        ApplyHotKeys(*section, s);
    }
    if (const json::Object* section = root.GetObject(L"Appearance")) {
        ApplyAppearance(*section, s);
    }
    ReadIdList(root, L"DisabledServices", s.disabledServices, true);
    ReadIdList(root, L"DisabledLanguages", s.disabledLanguages, true);
    ReadIdList(root, L"ServicesOrder", s.servicesOrder, false);
}

// Fills `s` from the file; `s` is left alone unless the document was parsed.
bool ReadDocument(const std::wstring& path, Settings& s) {
    if (!utils::FileExists(path)) {
        return true;
    }
    std::wstring text;
    if (!json::ReadTextFile(path, text)) {
        return false;
    }
    std::unique_ptr<json::Object> root = json::ParseObject(text);
    if (!root) {
        return false;
    }
    ApplyDocument(*root, s);
    return true;
}

// --- Writing ---------------------------------------------------------------

std::unique_ptr<json::Array> IdList(const std::vector<int>& list) {
    auto array = std::make_unique<json::Array>();
    for (int id : list) {
        array->Push(std::make_unique<json::Integer>(id));
    }
    return array;
}

std::unique_ptr<json::Object> BuildDocument(const Settings& s, const net::ConnectionSettings& connection) {
    auto root = std::make_unique<json::Object>();

    auto general = std::make_unique<json::Object>();
    general->SetInteger(L"TranslateServiceId", s.translateServiceId);
    general->SetString(L"WindowMainPlacement", PlacementToText(s.windowMainPlacement));
    general->SetString(L"WindowOptionsPlacement", PlacementToText(s.windowOptionsPlacement));
    general->SetString(L"WindowKeyboardPlacement", PlacementToText(s.windowKeyboardPlacement));
    general->SetString(L"WindowHistoryPlacement", PlacementToText(s.windowHistoryPlacement));
    general->SetInteger(L"LanguageUI", s.languageUI);
    general->SetInteger(L"LanguageFrom", s.languageFrom);
    general->SetInteger(L"LanguageTo", s.languageTo);
    general->SetInteger(L"LanguageKeyboard", s.languageKeyboard);
    general->SetInteger(L"MouseMode", static_cast<int>(s.mouseMode));
    general->SetBoolean(L"MouseModeOn", s.mouseModeOn);
    general->SetInteger(L"TextSize", s.textSize);
    general->SetBoolean(L"InstantTranslation", s.instantTranslation);
    general->SetBoolean(L"BackTranslation", s.backTranslation);
    general->SetInteger(L"BackTranslationHeight", s.backTranslationHeight);
    general->SetBoolean(L"ReadPhonetically", s.readPhonetically);
    general->SetBoolean(L"SpellChecking", s.spellChecking);
    general->SetBoolean(L"UseSmartDetection", s.useSmartDetection);
    general->SetBoolean(L"EnableHistory", s.enableHistory);
    root->Set(L"General", std::move(general));

    auto autoDetection = std::make_unique<json::Object>();
    autoDetection->SetInteger(L"LanguageFirst", s.languageFirst);
    autoDetection->SetInteger(L"LanguageSecond", s.languageSecond);
    root->Set(L"AutoDetection", std::move(autoDetection));

    auto internet = std::make_unique<json::Object>();
    internet->SetInteger(L"Timeout", connection.timeout);
    root->Set(L"Internet", std::move(internet));

    // The password never reaches the disk in clear: when it cannot be
    // protected it is not stored at all.
    std::wstring storedPassword;
    if (!connection.password.empty() && !utils::ProtectText(connection.password, storedPassword)) {
        storedPassword.clear();
    }
    auto proxy = std::make_unique<json::Object>();
    proxy->SetInteger(L"ProxyType", static_cast<int>(connection.proxyType));
    proxy->SetString(L"Host", connection.host);
    proxy->SetInteger(L"Port", connection.port);
    proxy->SetString(L"Username", connection.username);
    proxy->SetString(L"Password", std::move(storedPassword));
    root->Set(L"Proxy", std::move(proxy));

    auto hotKeys = std::make_unique<json::Object>();
    hotKeys->SetBoolean(L"EnableHotKeys", s.enableHotKeys);
    hotKeys->SetInteger(L"HotKeyMainWindow", s.hotKeyMainWindow);
    hotKeys->SetInteger(L"HotKeyPopupWindow", s.hotKeyPopupWindow);
    hotKeys->SetInteger(L"HotKeyWebSearch", s.hotKeyWebSearch);
    hotKeys->SetInteger(L"HotKeyListenText", s.hotKeyListenText);
    hotKeys->SetInteger(L"HotKeyCopyTranslation", s.hotKeyCopyTranslation);
    hotKeys->SetInteger(L"HotKeyReplaceSelection", s.hotKeyReplaceSelection);
    root->Set(L"HotKeys", std::move(hotKeys));

    auto appearance = std::make_unique<json::Object>();
    appearance->SetBoolean(L"EnableWindowStyle", s.enableWindowStyle);
    appearance->SetInteger(L"ColorBack", s.colorBack);
    appearance->SetInteger(L"ColorText", s.colorText);
    appearance->SetInteger(L"ColorFrame", s.colorFrame);
    appearance->SetInteger(L"PopupIcons", s.popupIcons);
    root->Set(L"Appearance", std::move(appearance));

    root->Set(L"DisabledServices", IdList(s.disabledServices));
    root->Set(L"DisabledLanguages", IdList(s.disabledLanguages));
    root->Set(L"ServicesOrder", IdList(s.servicesOrder));
    return root;
}

} // namespace

// --- The record ------------------------------------------------------------

bool Settings::IsServiceDisabled(int id) const {
    return std::find(disabledServices.begin(), disabledServices.end(), id) != disabledServices.end();
}

void Settings::DisableService(int id) {
    if (!IsServiceDisabled(id)) {
        disabledServices.push_back(id);
    }
}

bool Settings::RemoveDisabledService(size_t index) {
    if (index >= disabledServices.size()) {
        return false;
    }
    disabledServices.erase(disabledServices.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool Settings::IsLanguageDisabled(int id) const {
    return std::find(disabledLanguages.begin(), disabledLanguages.end(), id) != disabledLanguages.end();
}

void Settings::DisableLanguage(int id) {
    if (!IsLanguageDisabled(id)) {
        disabledLanguages.push_back(id);
    }
}

bool Settings::RemoveDisabledLanguage(size_t index) {
    if (index >= disabledLanguages.size()) {
        return false;
    }
    disabledLanguages.erase(disabledLanguages.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

Settings& GetSettings() {
    return Record();
}

void ResetSettings() {
    StoreRecord(DefaultSettings());
}

bool LoadSettingsFrom(const std::wstring& path) {
    Settings loaded = DefaultSettings();
    const bool read = ReadDocument(path, loaded);
    StoreRecord(std::move(loaded));
    return read;
}

bool LoadSettings() {
    std::wstring path;
    if (!utils::DataFilePath(path, kOptionsFile)) {
        ResetSettings();
        return false;
    }
    return LoadSettingsFrom(path);
}

bool SaveSettingsTo(const std::wstring& path) {
    const std::unique_ptr<json::Object> root = BuildDocument(Record(), GetConnectionSettings());
    return json::WriteTextFile(path, json::ToText(*root));
}

bool SaveSettings() {
    std::wstring path;
    if (!utils::DataFilePath(path, kOptionsFile)) {
        return false;
    }
    return SaveSettingsTo(path);
}

net::ConnectionSettings GetConnectionSettings() {
    const Settings& record = Record();
    net::ConnectionSettings connection;
    const utils::SharedLock lock(g_connectionLock);
    connection.timeout = record.timeout;
    connection.proxyType = record.proxyType;
    connection.host = record.host;
    connection.port = record.port;
    connection.username = record.username;
    connection.password = record.password;
    return connection;
}

void SetConnectionSettings(const net::ConnectionSettings& connection) {
    Settings& record = Record();
    const utils::ExclusiveLock lock(g_connectionLock);
    record.timeout = connection.timeout;
    record.proxyType = connection.proxyType;
    record.host = connection.host;
    record.port = connection.port;
    record.username = connection.username;
    record.password = connection.password;
}

} // namespace settings
