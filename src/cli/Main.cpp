// linguarist-cli: translation from the command line with the program's own
// services, settings and messages. It only reads: the Services folder beside
// it and Options.json in the data folder; it writes no file.

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <knownfolders.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/ConsoleText.h"
#include "handoff/SettingsHandOff.h"
#include "languages/Languages.h"
#include "locale/Locale.h"
#include "services/CompareEngine.h"
#include "services/ITranslateService.h"
#include "services/ServiceFallback.h"
#include "services/ServicesFactory.h"
#include "services/TranslateData.h"
#include "settings/Settings.h"
#include "utils/DataFolder.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

namespace {

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr wchar_t kUsage[] = L"linguarist-cli translates text with Linguarist's translation services.\n"
                             L"\n"
                             L"Usage:\n"
                             L"  linguarist-cli translate --to LANG [--from LANG] [--service ID | --all] [TEXT...]\n"
                             L"  linguarist-cli services\n"
                             L"  linguarist-cli --help\n"
                             L"\n"
                             L"translate prints the translation of TEXT (the words joined by spaces), or of\n"
                             L"standard input (UTF-8) when no TEXT is given.\n"
                             L"  --from LANG    the source language; Auto-Detect (the default) lets the\n"
                             L"                 service find it\n"
                             L"  --to LANG      the target language; Auto-Detect takes the other language of\n"
                             L"                 the settings' first/second pair\n"
                             L"  --service ID   the service to use (see services); without it the program's\n"
                             L"                 current service is used, and when that one cannot be reached\n"
                             L"                 the other enabled services are tried in the settings' order\n"
                             L"  --all          asks every enabled service that takes the languages at once\n"
                             L"                 and prints one line per service, in the settings' order:\n"
                             L"                 its name, a tab and its translation, in which a backslash\n"
                             L"                 is written \\\\, a tab \\t, a line break \\n and a carriage\n"
                             L"                 return \\r; a service that fails says so on standard error\n"
                             L"                 (\"NAME (id N) failed: MESSAGE\"). At most six requests are\n"
                             L"                 open at a time. Not with --service\n"
                             L"  --             everything after it is text\n"
                             L"\n"
                             L"services lists the loaded services: id, name, host, whether the program shows\n"
                             L"them, and what they can do (\"through N\": service N does it for them).\n"
                             L"\n"
                             L"LANG is an English language name in any case (\"spanish\", \"Chinese (Simplified)\"),\n"
                             L"its number, or Auto-Detect (also \"auto\" or 1).\n"
                             L"\n"
                             L"The services come from the Services folder beside this program, the settings\n"
                             L"(time-out, proxy, languages, current service, order, disabled services) from\n"
                             L"Options.json in the program's data folder; neither is ever written.\n"
                             L"\n"
                             L"Exit codes: 0 done, 1 the translation or the loading of the services failed\n"
                             L"(the message is on standard error), 2 wrong usage. With --all: 0 when at least\n"
                             L"one service translated, 1 when none did.\n"
                             L"\n"
                             L"Example:\n"
                             L"  linguarist-cli translate --from English --to Spanish \"The cat is sleeping.\"\n";

void Out(const std::wstring& text) {
    static_cast<void>(cli::WriteStandardText(STD_OUTPUT_HANDLE, text));
}

void Err(const std::wstring& text) {
    static_cast<void>(cli::WriteStandardText(STD_ERROR_HANDLE, L"linguarist-cli: " + text + L"\n"));
}

std::wstring LanguageList() {
    std::wstring list = L"\nLanguages:\n";
    std::wstring line = L" ";
    for (int language = languages::kLanguageFirstReal; language <= languages::kLanguageLastReal; ++language) {
        std::wstring entry = L" " + std::to_wstring(language) + L" " + languages::LanguageName(language);
        if (language < languages::kLanguageLastReal) {
            entry += L",";
        }
        if (line.size() + entry.size() > 80) {
            list += line + L"\n";
            line = L" ";
        }
        line += entry;
    }
    return list + line + L"\n";
}

// Where the program keeps Options.json, worked out without creating the data
// folder (the program's own lookup creates it).
bool OptionsFilePath(std::wstring& path) {
    std::wstring folder;
    if (utils::IsPortable()) {
        if (!utils::ProgramFolderPath(folder, L"Data")) {
            return false;
        }
    } else {
        PWSTR roaming = nullptr;
        const HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &roaming);
        const utils::UniqueCoTaskMemory roamingOwner(roaming);
        if (SUCCEEDED(result) && roaming != nullptr) {
            folder = utils::JoinPath(roaming, L"Linguarist");
        }
        if (FAILED(result) || folder.empty()) {
            return false;
        }
    }
    path = utils::JoinPath(folder, L"Options.json");
    return true;
}

void LoadSettingsReadOnly() {
    std::wstring path;
    if (OptionsFilePath(path) && utils::FileExists(path) && !settings::LoadSettingsFrom(path)) {
        Err(path + L" could not be read; the default settings are used.");
    }
    handoff::ShareSettingsWithServices();
    locale::Locale& locale = locale::GetLocale();
    const int interfaceLanguage = settings::GetSettings().languageUI;
    if (!locale.Load(interfaceLanguage) && interfaceLanguage != languages::kLanguageEnglish) {
        static_cast<void>(locale.Load(languages::kLanguageEnglish));
    }
}

std::wstring Describe(const std::wstring& name, int id) {
    return name + L" (id " + std::to_wstring(id) + L")";
}

std::wstring Describe(const services::ITranslateService& service) {
    return Describe(service.GetName(), service.GetId());
}

// A source the service could not detect itself is worth a line: it tells
// which detector failed and which one answered.
void ReportDetection(const services::ITranslateService& service) {
    const std::wstring note = service.DetectionNote();
    if (!note.empty()) {
        Err(note);
    }
}

std::wstring Capabilities(const services::ITranslateService& service) {
    struct Capability {
        uint32_t bit;
        const wchar_t* name;
        bool delegated;
    };
    const Capability capabilities[] = {
        {services::CapabilityTranslate, L"translate", true},
        {services::CapabilityDetectLanguage, L"detect", true},
        {services::CapabilityPlayText, L"listen", true},
        {services::CapabilityRomanization, L"romanization", false},
        {services::CapabilityRecognizeText, L"recognize text", false},
    };
    std::wstring text;
    for (const Capability& capability : capabilities) {
        if (!service.HasCapability(capability.bit)) {
            continue;
        }
        if (!text.empty()) {
            text += L", ";
        }
        text += capability.name;
        const services::ITranslateService* other = capability.delegated ? service.GetDelegate(capability.bit) : nullptr;
        if (other != nullptr) {
            text += L" (through " + std::to_wstring(other->GetId()) + L")";
        }
    }
    return text.empty() ? L"none" : text;
}

std::wstring Padded(std::wstring text, size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), L' ');
    }
    return text;
}

int ListServices() {
    const services::ServicesFactory& factory = services::GetServicesFactory();
    // Folders the list leaves out, so that nobody wonders where they went.
    for (const std::wstring& notice : factory.LoadNotices()) {
        Err(notice);
    }
    const settings::Settings& settings = settings::GetSettings();
    struct Row {
        std::wstring id, name, host, visible, capabilities;
    };
    std::vector<Row> rows = {{L"id", L"name", L"host", L"visible", L"capabilities"}};
    for (const services::ITranslateService* service : factory.Services()) {
        std::wstring visible = service->IsVisible() ? L"yes" : L"no";
        if (settings.IsServiceDisabled(service->GetId())) {
            visible += L", disabled";
        }
        rows.push_back({std::to_wstring(service->GetId()), service->GetName(), service->GetHost(), visible,
                        Capabilities(*service)});
    }
    size_t widths[4] = {};
    for (const Row& row : rows) {
        widths[0] = std::max(widths[0], row.id.size());
        widths[1] = std::max(widths[1], row.name.size());
        widths[2] = std::max(widths[2], row.host.size());
        widths[3] = std::max(widths[3], row.visible.size());
    }
    std::wstring text;
    for (const Row& row : rows) {
        text += std::wstring(widths[0] - row.id.size(), L' ') + row.id + L"  " + Padded(row.name, widths[1]) + L"  " +
                Padded(row.host, widths[2]) + L"  " + Padded(row.visible, widths[3]) + L"  " + row.capabilities + L"\n";
    }
    if (const services::ITranslateService* current = factory.CurrentService()) {
        text += L"\nThe default service is " + Describe(*current) + L".\n";
    }
    Out(text);
    return kExitSuccess;
}

// Every service, as the program starts them: the current one chosen as at
// start-up (the settings' id; an unknown id gives the first usable service,
// an invisible one leaves the first usable), then the settings' order.
bool StartAllServices() {
    const settings::Settings& settings = settings::GetSettings();
    services::ServicesFactory& factory = services::GetServicesFactory();
    if (!factory.StartServices()) {
        Err(factory.InitializationError());
        return false;
    }
    static_cast<void>(factory.SelectService(settings.translateServiceId));
    factory.ApplyServicesOrder(settings.servicesOrder);
    return true;
}

// `everyServiceLoaded` is false when only the asked or current service (and
// those it hands a capability to) was loaded.
int Translate(const cli::CommandLine& commandLine, bool everyServiceLoaded) {
    services::ServicesFactory& factory = services::GetServicesFactory();
    services::ITranslateService* service = nullptr;
    if (commandLine.serviceGiven) {
        service = factory.FindService(commandLine.serviceId);
        if (service == nullptr) {
            // A service may be missing because its script stopped responding: that is what the user needs to know.
            if (!factory.LoadNotices().empty()) {
                for (const std::wstring& notice : factory.LoadNotices()) {
                    Err(notice);
                }
                return kExitFailure;
            }
            Err(L"No loaded service has the id " + std::to_wstring(commandLine.serviceId) +
                L"; linguarist-cli services lists them.");
            return kExitUsage;
        }
    } else {
        service = factory.CurrentService();
        if (service == nullptr) {
            Err(L"There is no service to translate with.");
            return kExitFailure;
        }
    }

    std::wstring text = commandLine.text;
    if (!commandLine.textGiven && !cli::ReadStandardInput(text)) {
        Err(L"The text could not be read from standard input.");
        return kExitFailure;
    }

    services::TranslateData record;
    record.text = text;
    record.sourceLang = commandLine.from;
    record.translationLang = commandLine.to;
    services::ResultCode code = service->Translate(&record);
    // The detectors that may stand in for the service's own are among the
    // services not loaded yet: one more try with all of them.
    if (code == services::ResultCode::CantDetect && !everyServiceLoaded && !service->DetectionNote().empty()) {
        if (!StartAllServices()) {
            return kExitFailure;
        }
        everyServiceLoaded = true;
        service = commandLine.serviceGiven ? factory.FindService(commandLine.serviceId) : factory.CurrentService();
        if (service == nullptr) {
            Err(L"There is no service to translate with.");
            return kExitFailure;
        }
        record = services::TranslateData();
        record.text = text;
        record.sourceLang = commandLine.from;
        record.translationLang = commandLine.to;
        code = service->Translate(&record);
    }
    ReportDetection(*service);

    // Offline, the current service is often out of reach while another one,
    // such as the local engine, answers: only connection failures try others,
    // only when the user did not name the service, and not when the settings
    // keep the text from the other services.
    if (code != services::ResultCode::Success && !commandLine.serviceGiven && services::IsConnectionFailure(code) &&
        settings::GetSettings().fallbackToOtherServices) {
        Err(Describe(*service) + L" failed: " + service->GetErrorText(code));
        if (!everyServiceLoaded) {
            // The others are tried in the settings' order; the reloaded current
            // service is the one that just failed.
            if (!StartAllServices()) {
                return kExitFailure;
            }
            service = factory.CurrentService();
        }
        const services::ITranslateService* failed = service;
        for (services::ITranslateService* other : services::FallbackServices(
                 factory, settings::GetSettings().disabledServices, failed, commandLine.from, commandLine.to)) {
            record = services::TranslateData();
            record.text = text;
            record.sourceLang = commandLine.from;
            record.translationLang = commandLine.to;
            code = other->Translate(&record);
            ReportDetection(*other);
            service = other;
            if (code == services::ResultCode::Success) {
                Err(Describe(*other) + L" answered instead.");
                break;
            }
            Err(Describe(*other) + L" failed: " + other->GetErrorText(code));
        }
        if (code != services::ResultCode::Success) {
            return kExitFailure;
        }
    }
    if (code != services::ResultCode::Success) {
        Err(service->GetErrorText(code));
        return kExitFailure;
    }
    Out(record.translation + L"\n");
    return kExitSuccess;
}

// Every enabled service that takes the languages, asked at once through the
// program's compare engine. The lines keep the settings' order: each is
// written as soon as its row and those before it are in.
int TranslateAll(const cli::CommandLine& commandLine) {
    services::ServicesFactory& factory = services::GetServicesFactory();
    services::CompareRequest request;
    request.services = services::CompareEngine::ServicesFor(factory, settings::GetSettings().disabledServices,
                                                            commandLine.from, commandLine.to);
    if (request.services.empty()) {
        Err(L"No enabled service translates from " + std::wstring(languages::LanguageName(commandLine.from)) + L" to " +
            languages::LanguageName(commandLine.to) + L".");
        return kExitFailure;
    }
    if (!factory.ServicesFolder(request.servicesFolder)) {
        Err(L"The Services folder could not be found.");
        return kExitFailure;
    }
    request.record.text = commandLine.text;
    if (!commandLine.textGiven && !cli::ReadStandardInput(request.record.text)) {
        Err(L"The text could not be read from standard input.");
        return kExitFailure;
    }
    request.record.sourceLang = commandLine.from;
    request.record.translationLang = commandLine.to;

    // Only the engine's rows touch these, one at a time, and the run is waited for.
    std::vector<std::optional<services::CompareRow>> rows(request.services.size());
    size_t written = 0;
    bool translated = false;
    services::CompareEngine& engine = services::GetCompareEngine();
    const uint64_t run = engine.Start(std::move(request), [&](const services::CompareRow& row) {
        rows[row.index] = row;
        for (; written < rows.size() && rows[written].has_value(); ++written) {
            const services::CompareRow& next = *rows[written];
            if (next.code == services::ResultCode::Success) {
                translated = true;
                Out(next.service.name + L"\t" + cli::EscapeLine(next.record.translation) + L"\n");
            } else {
                Err(Describe(next.service.name, next.service.id) + L" failed: " + next.message);
            }
        }
    });
    static_cast<void>(engine.Wait(run, INFINITE));
    // The rows' temporary services go on their own threads: let them finish before the process ends.
    const ULONGLONG deadline = GetTickCount64() + 5000;
    while (engine.Running() > 0 && GetTickCount64() < deadline) {
        Sleep(1);
    }
    return translated ? kExitSuccess : kExitFailure;
}

int Run(const std::vector<std::wstring>& arguments) {
    cli::CommandLine commandLine;
    std::wstring error;
    if (!cli::ParseCommandLine(arguments, commandLine, error)) {
        Err(error + L"\nRun linguarist-cli --help for the usage.");
        return kExitUsage;
    }
    if (commandLine.command == cli::CommandLine::Command::Help) {
        const std::wstring usage = std::wstring(kUsage) + LanguageList();
        if (arguments.empty()) {
            // Nothing was asked: the usage is the answer, but not a success.
            static_cast<void>(cli::WriteStandardText(STD_ERROR_HANDLE, usage));
            return kExitUsage;
        }
        Out(usage);
        return kExitSuccess;
    }

    LoadSettingsReadOnly();
    services::ServicesFactory& factory = services::GetServicesFactory();
    int result = kExitSuccess;
    if (commandLine.command == cli::CommandLine::Command::Services) {
        result = StartAllServices() ? ListServices() : kExitFailure;
    } else if (commandLine.all) {
        result = StartAllServices() ? TranslateAll(commandLine) : kExitFailure;
    } else {
        // Setting up a service costs an engine and its scripts: a translation
        // loads the one it needs, and every service only when that one cannot
        // be told apart without running them all.
        const int id = commandLine.serviceGiven ? commandLine.serviceId : settings::GetSettings().translateServiceId;
        const bool oneService =
            factory.StartOneService(id, services::CapabilityTranslate | services::CapabilityDetectLanguage);
        result = oneService || StartAllServices() ? Translate(commandLine, !oneService) : kExitFailure;
    }
    factory.DestroyServices();
    return result;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // A crash must end the process, not wait for someone to close a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    const std::vector<std::wstring> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

    // As in the program: COM in the multithreaded apartment, for the script engines.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(com)) {
        Err(L"COM could not be initialised.");
        return kExitFailure;
    }
    const int result = Run(arguments);
    CoUninitialize();
    return result;
}
