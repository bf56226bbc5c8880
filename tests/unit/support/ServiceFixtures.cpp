/*
 * Builds translation services out of generated scripts and lets the shared services factory load
 * them. LoadedServices writes Core.js and one Service.js per service into its temporary folder,
 * points the factory at that folder and starts it; its destructor takes the services down again.
 * The two setters read the whole settings copy, change some fields and store it again, and
 * SettingsCopyGuard puts the earlier state back. Factory and settings outlive a test, so a change
 * that is not undone reaches the next one.
 */
#include "support/ServiceFixtures.h"

#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "utils/TextConversion.h"

#include "support/TempFolder.h"

namespace testing_support {

// The optional Service_ functions are tested with typeof at each call, because calling an
// undeclared function would throw. Without them the answers are true for a supported language and
// false for the auto-detect code.
std::wstring TestCoreScript() {
    return LR"JS(
var gInit = [];
function Core_GetVersion() { return '1.0-test'; }
function Core_InitializeVariables(programFolder, version, serviceFolder, languageFirst, flag) {
    gInit = [programFolder, version, serviceFolder, languageFirst, flag];
}
function Core_CodeFromLanguage(language) { return 'L' + language; }
function Core_IsLanguageSupported(language) {
    return typeof Service_IsLanguageSupported == 'function' ? Service_IsLanguageSupported(language) : true;
}
function Core_UseAutoDetectCode() {
    return typeof Service_UseAutoDetectCode == 'function' ? Service_UseAutoDetectCode() : false;
}
)JS";
}

// The name and the host go between single quotes unescaped, so they must hold no quote, backslash
// or line break. An id of 7 becomes "function Service_GetId() { return 7; }".
std::wstring TestServiceScript(const ServiceScriptOptions& o) {
    std::wstring s;
    s += L"function Service_GetId() { return " + std::to_wstring(o.id) + L"; }\n";
    s += L"function Service_GetVersion() { return '2.0'; }\n";
    s += L"function Service_GetName() { return '" + o.name + L"'; }\n";
    s += L"function Service_GetHost() { return '" + o.host + L"'; }\n";
    s += L"function Service_GetInfo() { return 'Test info'; }\n";
    s += L"function Service_GetCapabiltyTranslate() { return " + std::to_wstring(o.translate) + L"; }\n";
    s += L"function Service_GetCapabiltyDetectLanguage() { return " + std::to_wstring(o.detect) + L"; }\n";
    s += L"function Service_GetCapabiltyPlayText() { return " + std::to_wstring(o.play) + L"; }\n";
    s += L"function Service_GetCapabiltyRomanization() { return " + std::to_wstring(o.romanization) + L"; }\n";
    s += L"function Service_IsVisible() { return " + o.visible + L"; }\n";
    // Text in the URLs is percent-encoded so that a space or & cannot break the query: "a b" with
    // 1 and 2 gives /translate?q=a%20b&from=1&to=2.
    s += LR"JS(
function Service_TranslateSendRequest_GetMethod() { return 0; }
function Service_TranslateSendRequest_BuildRequest(text, from, to) {
    return '/translate?q=' + encodeURIComponent(text) + '&from=' + from + '&to=' + to;
}
function Service_TranslateSendRequest_BuildRequestHeaders() { return ''; }
function Service_TranslateSendRequest_BuildRequestPost(text, from, to) { return 'q=' + text; }
function Service_TranslateBuildResponse(reply, from, to) { return JSON.parse(reply); }
function Service_DetectLanguageSendRequest_GetMethod() { return 0; }
function Service_DetectLanguageSendRequest_BuildRequest(text) { return '/detect?q=' + encodeURIComponent(text); }
function Service_DetectLanguageSendRequest_BuildRequestHeaders() { return ''; }
function Service_DetectLanguageSendRequest_BuildRequestPost(text) { return 'q=' + text; }
function Service_DetectLanguageBuildResponse(reply) { return parseInt(reply, 10); }
function Service_PlayText_GetMethod() { return 0; }
function Service_PlayText_BuildRequest(text, language) {
    return '/speak?q=' + encodeURIComponent(text) + '&lang=' + language;
}
function Service_PlayText_BuildRequestHeaders() { return ''; }
function Service_PlayText_BuildRequestPost(text) { return 'q=' + text; }
)JS";
    // Function declarations are bound before the script's statements run, so a replacement added
    // here is also the one that code further up calls.
    s += o.extra;
    return s;
}

std::string ToUtf8(const std::wstring& text) {
    std::string bytes;
    static_cast<void>(utils::WideToCodePage(text, CP_UTF8, bytes));
    return bytes;
}

std::wstring FromUtf8(const std::string& bytes) {
    std::wstring text;
    static_cast<void>(utils::Utf8ToWide(bytes.data(), bytes.size(), text));
    return text;
}

bool WriteUtf8File(const std::wstring& path, const std::wstring& text) {
    // The search starts at index 3 to pass over the root of a drive path. For C:\a\b\f.js it finds
    // the backslashes at 4 and 6 and creates C:\a, then C:\a\b.
    for (size_t slash = path.find(L'\\', 3); slash != std::wstring::npos; slash = path.find(L'\\', slash + 1)) {
        // The result is ignored because the call also fails for a folder that already exists; if
        // one is really missing, WriteBytes fails.
        CreateDirectoryW(path.substr(0, slash).c_str(), nullptr);
    }
    return WriteBytes(path, ToUtf8(text));
}

void SetServicePair(int first, int second) {
    services::SettingsCopy values = services::GetSettingsCopy();
    values.languageFirst = first;
    values.languageSecond = second;
    services::SetSettingsCopy(values);
}

void SetServiceConnection(const net::ConnectionSettings& connection) {
    services::SettingsCopy values = services::GetSettingsCopy();
    values.connection = connection;
    services::SetSettingsCopy(values);
}

LoadedServices::LoadedServices(std::initializer_list<std::pair<int, std::wstring>> services) {
    // After one failed write the && skips the later writes and StartServices, and Started()
    // answers false.
    bool written = WriteUtf8File(folder_.File(L"Core.js"), TestCoreScript());
    // Counting from 10 keeps the folder names at two digits for the first 90 services, so their
    // order as text matches their order as numbers.
    int index = 0;
    for (const auto& [id, name] : services) {
        ServiceScriptOptions options;
        options.id = id;
        options.name = name;
        // Folders named in the order given, which is the order they load in.
        written = written && WriteUtf8File(folder_.File(std::to_wstring(10 + index++) + L"\\Service.js"),
                                           TestServiceScript(options));
    }
    services::ServicesFactory& factory = services::GetServicesFactory();
    factory.SetServicesFolder(folder_.Path());
    started_ = written && factory.StartServices();
}

LoadedServices::~LoadedServices() {
    services::ServicesFactory& factory = services::GetServicesFactory();
    // The services go while their scripts still exist: folder_ is a member, so it is deleted only
    // after this body ends.
    factory.DestroyServices();
    factory.SetServicesFolder(L"");
}

SettingsCopyGuard::SettingsCopyGuard()
    : values_(services::GetSettingsCopy()), disabledLanguages_(settings::GetSettings().disabledLanguages) {}

// This also runs when a failed ASSERT leaves the test early, provided the guard was declared
// before the first change.
SettingsCopyGuard::~SettingsCopyGuard() {
    services::SetSettingsCopy(values_);
    settings::GetSettings().disabledLanguages = disabledLanguages_;
}

} // namespace testing_support
