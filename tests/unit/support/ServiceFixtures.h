#pragma once
// Fixture scripts and guards for the tests of the translation services.

#include <windows.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "net/ConnectionSettings.h"
#include "script/ScriptHost.h"
#include "services/ITranslateService.h"
#include "services/SettingsCopy.h"
#include "support/TempFolder.h"

namespace services {

// Failed expectations show a result code by its number.
inline void PrintTo(ResultCode code, std::ostream* out) {
    *out << static_cast<int>(code);
}

} // namespace services

namespace testing_support {

// A small Core.js: Core_GetVersion, Core_InitializeVariables (keeps its
// arguments in gInit), Core_CodeFromLanguage ("L<number>"), and
// Core_IsLanguageSupported / Core_UseAutoDetectCode, which ask the service's
// optional Service_IsLanguageSupported / Service_UseAutoDetectCode.
std::wstring TestCoreScript();

struct ServiceScriptOptions {
    int id = 1;
    std::wstring name = L"Test service";
    std::wstring host = L"127.0.0.1";
    // Capability values: 0 the service does it, -1 not at all, an id a delegate.
    int translate = 0;
    int detect = -1;
    int play = -1;
    int romanization = -1;
    // JScript expression returned by Service_IsVisible.
    std::wstring visible = L"true";
    // Appended last: later function declarations replace the defaults.
    std::wstring extra;
};

// A Service.js with every contract function. The default requests:
//   translate GET /translate?q=<text>&from=<n>&to=<n>, reply parsed with JSON.parse;
//   detect GET /detect?q=<text>, reply parsed as a decimal number;
//   listen GET /speak?q=<text>&lang=<n>. POST bodies are "q=<text>" (not encoded).
std::wstring TestServiceScript(const ServiceScriptOptions& options);

// Writes text as UTF-8 without a byte-order mark, creating missing folders of the path.
bool WriteUtf8File(const std::wstring& path, const std::wstring& text);

std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& bytes);

// Changes what the services take from the settings, keeping the rest.
void SetServicePair(int first, int second);
void SetServiceConnection(const net::ConnectionSettings& connection);

// A shorter time limit for the script hosts while it lives, so that tests of
// scripts that never end finish quickly.
class ScriptTimeLimit {
public:
    explicit ScriptTimeLimit(DWORD milliseconds) : previous_(script::ScriptHost::TimeLimit()) {
        script::ScriptHost::SetTimeLimit(milliseconds);
    }
    ~ScriptTimeLimit() { script::ScriptHost::SetTimeLimit(previous_); }
    ScriptTimeLimit(const ScriptTimeLimit&) = delete;
    ScriptTimeLimit& operator=(const ScriptTimeLimit&) = delete;

private:
    DWORD previous_;
};

// The registry every window asks (services::GetServicesFactory) holding one
// test service per name given, in that order, while it lives; their ids are
// the numbers given. Started() tells whether they all loaded.
class LoadedServices {
public:
    LoadedServices(std::initializer_list<std::pair<int, std::wstring>> services);
    ~LoadedServices();
    LoadedServices(const LoadedServices&) = delete;
    LoadedServices& operator=(const LoadedServices&) = delete;

    [[nodiscard]] bool Started() const { return started_; }

private:
    TempFolder folder_;
    bool started_ = false;
};

// Restores the services' settings and the disabled languages that service tests change.
class SettingsCopyGuard {
public:
    SettingsCopyGuard();
    ~SettingsCopyGuard();
    SettingsCopyGuard(const SettingsCopyGuard&) = delete;
    SettingsCopyGuard& operator=(const SettingsCopyGuard&) = delete;

private:
    services::SettingsCopy values_;
    std::vector<int> disabledLanguages_;
};

} // namespace testing_support
