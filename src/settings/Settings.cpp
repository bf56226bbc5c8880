#include "settings/Settings.h"

#include <windows.h>
#include <uxtheme.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "json/DataFileGuard.h"
#include "json/TextFile.h"
#include "json/Value.h"
#include "languages/SystemLanguages.h"
#include "settings/OptionsDocument.h"
#include "utils/DataFolder.h"
#include "utils/SrwLock.h"
#include "utils/TextConversion.h"

namespace settings {

namespace {

constexpr const wchar_t* kDefaultsFile = L"Defaults.json";

// Guards the connection fields of the record against copies made by other threads.
SRWLOCK g_connectionLock = SRWLOCK_INIT;

// The options file of the data folder, between its reading at start and its saving.
json::DataFileGuard& OptionsFileGuard() {
    static json::DataFileGuard guard;
    return guard;
}

// Asks the system anew on each call, so a reset or a load takes up the language and theme state of
// that moment.
Settings DefaultSettings() {
    Settings settings;
    settings.languageUI = languages::SystemLanguage();
    languages::DefaultLanguagePair(settings.languageFirst, settings.languageSecond);
    // The custom style stands in for visual styles where the system draws none.
    settings.enableWindowStyle = !IsAppThemed();
    return settings;
}

Settings& Record() {
    // Built on the first call, whichever function makes it. The object is assigned over and not
    // replaced, so a reference from GetSettings stays good across loads and resets.
    static Settings settings = DefaultSettings();
    return settings;
}

void StoreRecord(Settings&& settings) {
    // Fetched before the lock is taken, so that a first call does its system queries without
    // holding up other threads.
    Settings& record = Record();
    const utils::ExclusiveLock lock(g_connectionLock);
    record = std::move(settings);
}

// Fills `loaded` from the file; `loaded` is left alone unless the document was parsed.
bool ReadDocument(const std::wstring& path, const Settings& defaults, Settings& loaded) {
    // An absent file counts as success with `loaded` as it came, which for LoadSettingsFrom means
    // the defaults.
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
    ReadOptions(*root, defaults, loaded);
    return true;
}

} // namespace

// --- The record ------------------------------------------------------------

namespace {

// The two lists of ids the user switched off share their rules.
bool Contains(const std::vector<int>& list, int id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

void AddOnce(std::vector<int>& list, int id) {
    if (!Contains(list, id)) {
        list.push_back(id);
    }
}

bool RemoveAt(std::vector<int>& list, size_t index) {
    // The index is unsigned, so a -1 converted to size_t is refused here too. In a list of three,
    // 2 is the last index accepted.
    if (index >= list.size()) {
        return false;
    }
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

} // namespace

bool Settings::IsServiceDisabled(int id) const {
    return Contains(disabledServices, id);
}

void Settings::DisableService(int id) {
    AddOnce(disabledServices, id);
}

bool Settings::RemoveDisabledService(size_t index) {
    return RemoveAt(disabledServices, index);
}

bool Settings::IsLanguageDisabled(int id) const {
    return Contains(disabledLanguages, id);
}

void Settings::DisableLanguage(int id) {
    AddOnce(disabledLanguages, id);
}

bool Settings::RemoveDisabledLanguage(size_t index) {
    return RemoveAt(disabledLanguages, index);
}

Settings& GetSettings() {
    return Record();
}

void ResetSettings() {
    StoreRecord(DefaultSettings());
}

bool LoadSettingsFrom(const std::wstring& path) {
    // Two copies are needed: `loaded` is changed field by field, while `defaults` stays whole as
    // the fallback for values out of range.
    const Settings defaults = DefaultSettings();
    Settings loaded = defaults;
    const bool read = ReadDocument(path, defaults, loaded);
    // Stored even when the read failed. `loaded` then still equals the defaults, so nothing of the
    // previous record survives a failed load.
    StoreRecord(std::move(loaded));
    return read;
}

namespace {

// Before the user has settings of their own, a defaults file beside the
// program (written by whoever set this copy up, never by the program) may
// choose other starting values. A damaged one is ignored.
void LoadDefaultsFile() {
    std::wstring path;
    // Evaluated left to right: the path is filled before it is tested, and the load runs only when
    // the file exists. Without the existence test an absent file would pass as a successful load.
    if (!utils::ProgramFolderPath(path, kDefaultsFile) || !utils::FileExists(path) || !LoadSettingsFrom(path)) {
        ResetSettings();
    }
}

} // namespace

bool LoadSettings() {
    std::wstring path;
    if (!utils::DataFilePath(path, kOptionsFile)) {
        LoadDefaultsFile();
        return false;
    }
    return LoadOptionsFile(path);
}

bool LoadOptionsFile(const std::wstring& path) {
    bool missing = false;
    const std::unique_ptr<json::Object> root = OptionsFileGuard().ReadObject(path, json::kMaxTextFileBytes, missing);
    if (missing) {
        LoadDefaultsFile();
        return true;
    }
    const Settings defaults = DefaultSettings();
    Settings settings = defaults;
    if (root) {
        ReadOptions(*root, defaults, settings);
    }
    StoreRecord(std::move(settings));
    return root != nullptr;
}

bool KeepUnreadableOptions(const std::wstring& path) {
    return json::KeepAside(path);
}

bool SaveSettingsTo(const std::wstring& path) {
    // Declared outside the block so that the lock is released before the file is written; a slow
    // disk then cannot block SetConnectionSettings.
    std::unique_ptr<json::Object> root;
    {
        const utils::SharedLock lock(g_connectionLock);
        root = OptionsDocument(Record());
    }
    return json::WriteTextFile(path, json::ToText(*root));
}

bool SaveSettings() {
    std::wstring path;
    return utils::DataFilePath(path, kOptionsFile) && SaveOptionsFile(path);
}

bool SaveOptionsFile(const std::wstring& path) {
    return OptionsFileGuard().MayWrite(path) && SaveSettingsTo(path);
}

net::ConnectionSettings GetConnectionSettings() {
    const Settings& record = Record();
    net::ConnectionSettings connection;
    // One lock spans all the copies, so the result never mixes an old host with a new port or
    // password. Shared mode lets several connections copy at once.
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
