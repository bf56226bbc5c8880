#include "services/ServicesFactory.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "json/TextFile.h"
#include "languages/Languages.h"
#include "locale/Locale.h"
#include "resource.h"
#include "script/ScriptHost.h"
#include "utils/DataFolder.h"
#include "utils/Folders.h"
#include "utils/SrwLock.h"
#include "utils/TextConversion.h"
#include "utils/TextFormat.h"

namespace services {
namespace {

constexpr wchar_t kCoreFile[] = L"Core.js";
constexpr wchar_t kServiceFile[] = L"Service.js";

using utils::ExclusiveLock;
using utils::SharedLock;

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool ReadExistingText(const std::wstring& path, std::wstring& text) {
    text.clear();
    return utils::FileExists(path) && json::ReadTextFile(path, text);
}

// The two scripts every service runs, Core.js of the services folder followed
// by the Service.js of its own folder, read by every way of loading services.
bool ReadCoreScript(const std::wstring& folder, std::wstring& core) {
    return ReadExistingText(utils::JoinPath(folder, kCoreFile), core);
}

bool ReadServiceScript(const std::wstring& folder, const std::wstring& name, std::wstring& script) {
    return ReadExistingText(utils::JoinPath(utils::JoinPath(folder, name), kServiceFile), script);
}

// Core.js alone must run and answer Core_GetVersion, or no service starts.
bool CheckCoreScript(const std::wstring& core, std::wstring& error) {
    script::ScriptHost coreHost;
    const auto stopped = [&coreHost, &error] {
        if (coreHost.Stopped()) {
            error = utils::FillPlaceholders(locale::GetString(IDS_ERROR_SERVICE_STOPPED), {kCoreFile});
        }
        return coreHost.Stopped();
    };
    if (!coreHost.Load(core)) {
        if (!stopped()) {
            error = L"Failed to read scripts core file.";
        }
        return false;
    }
    std::wstring version;
    if (!coreHost.CallString(L"Core_GetVersion", version)) {
        if (!stopped()) {
            error = coreHost.ErrorText();
        }
        if (error.empty()) {
            // A result that is no text leaves the host without an error text.
            error = L"Failed to read scripts core file.";
        }
        return false;
    }
    return true;
}

// A folder name that stays inside the services folder.
bool IsPlainFolderName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos;
}

std::wstring ServiceFolderOf(const std::wstring& servicesFolder, const std::wstring& name) {
    return utils::JoinPath(servicesFolder, name) + L"\\";
}

// Sub-folder names of `folder`, sorted so that the scan does not depend on the
// file system's order (ServicesOrder decides what the user sees).
std::vector<std::wstring> SubFolders(const std::wstring& folder) {
    std::vector<std::wstring> names = utils::SubfolderNames(folder);
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                    TRUE) == CSTR_LESS_THAN;
    });
    return names;
}

} // namespace

ServicesFactory::~ServicesFactory() {
    DestroyServices();
}

void ServicesFactory::SetServicesFolder(std::wstring folder) {
    servicesFolder_ = std::move(folder);
}

bool ServicesFactory::ServicesFolder(std::wstring& folder) const {
    if (!servicesFolder_.empty()) {
        folder = servicesFolder_;
        return true;
    }
    return utils::ProgramFolderPath(folder, L"Services");
}

void ServicesFactory::ResolveAll() {
    // Resolution looks other services up, so it runs on a copy of the list.
    const std::vector<ITranslateService*> services = Services();
    for (ITranslateService* service : services) {
        service->ResolveCapabilities();
        if (service->HasStopped()) {
            notices_.push_back(StoppedNotice(service->GetName()));
        }
    }
    // The service that really answers a detection request of each one.
    const auto detector = [](ITranslateService* service) -> ITranslateService* {
        ITranslateService* delegate = service->GetDelegate(CapabilityDetectLanguage);
        return delegate != nullptr ? delegate : service;
    };
    // When a service's detection fails on the way, the other translators that
    // detect are asked in the list's order, each real detector once.
    for (ITranslateService* service : services) {
        std::vector<ITranslateService*> fallbacks;
        std::vector<ITranslateService*> seen = {detector(service)};
        for (ITranslateService* other : services) {
            if (other == service || !other->IsVisible() || !other->HasCapability(CapabilityTranslate) ||
                !other->HasCapability(CapabilityDetectLanguage) || other->HasStopped()) {
                continue;
            }
            if (std::find(seen.begin(), seen.end(), detector(other)) != seen.end()) {
                continue;
            }
            seen.push_back(detector(other));
            fallbacks.push_back(other);
        }
        static_cast<TranslateServiceScript*>(service)->SetFallbackDetectors(std::move(fallbacks));
    }
}

std::wstring ServicesFactory::StoppedNotice(const std::wstring& name) {
    return utils::FillPlaceholders(locale::GetString(IDS_ERROR_SERVICE_STOPPED), {name});
}

bool ServicesFactory::AddService(const std::wstring& folder, const std::wstring& name, const std::wstring& core) {
    // A script that stopped responding once is not run again in this run.
    if (std::find(stoppedFolders_.begin(), stoppedFolders_.end(), name) != stoppedFolders_.end()) {
        notices_.push_back(StoppedNotice(name));
        return false;
    }
    std::wstring script;
    if (!ReadServiceScript(folder, name, script)) {
        return false;
    }
    auto service = std::make_unique<TranslateServiceScript>(this);
    if (!service->Initialize(ServiceFolderOf(folder, name), core + script)) {
        if (service->HasStopped()) {
            stoppedFolders_.push_back(name);
            notices_.push_back(StoppedNotice(name));
        }
        return false;
    }
    // Two services with one id would leave it to the order which one the id
    // reaches: the one whose folder comes first keeps it.
    if (const ITranslateService* first = FindService(service->GetId())) {
        notices_.push_back(L"Skipped \x201C" + name + L"\x201D: id " + std::to_wstring(service->GetId()) +
                           L" is already used by \x201C" + first->GetName() + L"\x201D.");
        return false;
    }
    ExclusiveLock lock(lock_);
    services_.push_back(std::move(service));
    return true;
}

bool ServicesFactory::LoadServices() {
    DestroyServices();
    initializationError_.clear();

    std::wstring folder;
    if (!ServicesFolder(folder) || !IsFolder(folder)) {
        initializationError_ = L"Services' directory doesn't exist: " + folder;
        return false;
    }

    std::wstring core;
    if (!ReadCoreScript(folder, core)) {
        initializationError_ = L"Failed to read scripts core file.";
        return false;
    }
    if (!CheckCoreScript(core, initializationError_)) {
        return false;
    }

    for (const std::wstring& name : SubFolders(folder)) {
        static_cast<void>(AddService(folder, name, core));
    }

    if (FirstUsableService() == nullptr) {
        initializationError_ = L"Translation services weren't found.";
        return false;
    }
    return true;
}

bool ServicesFactory::StartServices() {
    if (!LoadServices()) {
        DestroyServices();
        return false;
    }
    ResolveAll();
    ITranslateService* first = FirstUsableService();
    if (first == nullptr) {
        initializationError_ = L"Can't load any translation service.";
        DestroyServices();
        return false;
    }
    current_.store(first);
    return true;
}

void ServicesFactory::DestroyServices() {
    notices_.clear();
    std::vector<std::unique_ptr<TranslateServiceScript>> doomed;
    {
        ExclusiveLock lock(lock_);
        doomed.swap(services_);
        // Nothing may reach a destroyed service through the current pointer.
        current_.store(nullptr);
    }
    doomed.clear();
}

bool ServicesFactory::LoadServiceFromFolder(TranslateServiceScript& service, const std::wstring& folderName) const {
    service.Clear();
    if (!IsPlainFolderName(folderName)) {
        return false;
    }
    std::wstring folder;
    if (!ServicesFolder(folder) || !IsFolder(folder)) {
        return false;
    }
    std::wstring core;
    std::wstring script;
    if (!ReadCoreScript(folder, core) || !ReadServiceScript(folder, folderName, script)) {
        return false;
    }
    return service.Initialize(ServiceFolderOf(folder, folderName), core + script);
}

bool ServicesFactory::StartOneService(int id, uint32_t capabilities) {
    DestroyServices();
    initializationError_.clear();
    std::wstring folder;
    std::wstring core;
    std::wstring ignored;
    if (!ServicesFolder(folder) || !IsFolder(folder) || !ReadCoreScript(folder, core) ||
        !CheckCoreScript(core, ignored)) {
        return false;
    }
    // Folders load in the order of the full start until the service and every
    // one it hands a capability to are there, so that each id finds what it
    // would find after the full start.
    const auto missing = [this, id, capabilities] {
        std::vector<int> needed = {id};
        for (size_t i = 0; i < needed.size(); ++i) {
            const auto* service = static_cast<const TranslateServiceScript*>(FindService(needed[i]));
            if (service == nullptr) {
                return true;
            }
            for (int other : service->DelegatedIds(capabilities)) {
                if (std::find(needed.begin(), needed.end(), other) == needed.end()) {
                    needed.push_back(other);
                }
            }
        }
        return false;
    };
    for (const std::wstring& name : SubFolders(folder)) {
        if (!missing()) {
            break;
        }
        static_cast<void>(AddService(folder, name, core));
    }
    // As the full start: a usable service must be there before and after the capabilities are resolved.
    ITranslateService* chosen = FindService(id);
    if (chosen == nullptr || !chosen->IsVisible() || FirstUsableService() == nullptr) {
        DestroyServices();
        return false;
    }
    ResolveAll();
    if (FirstUsableService() == nullptr) {
        DestroyServices();
        return false;
    }
    current_.store(chosen);
    return true;
}

ITranslateService* ServicesFactory::FindServiceLocked(int id) const {
    for (const auto& service : services_) {
        if (service->GetId() == id) {
            return service.get();
        }
    }
    return nullptr;
}

ITranslateService* ServicesFactory::FirstUsableServiceLocked() const {
    for (const auto& service : services_) {
        if (service->IsVisible() && service->HasCapability(CapabilityTranslate)) {
            return service.get();
        }
    }
    return nullptr;
}

ITranslateService* ServicesFactory::FindService(int id) const {
    SharedLock lock(lock_);
    return FindServiceLocked(id);
}

bool ServicesFactory::GetServiceName(int id, std::wstring& name) const {
    const ITranslateService* service = FindService(id);
    if (service == nullptr) {
        name.clear();
        return false;
    }
    name = service->GetName();
    return true;
}

ITranslateService* ServicesFactory::FirstUsableService() const {
    SharedLock lock(lock_);
    return FirstUsableServiceLocked();
}

std::vector<ITranslateService*> ServicesFactory::Services() const {
    SharedLock lock(lock_);
    std::vector<ITranslateService*> list;
    list.reserve(services_.size());
    for (const auto& service : services_) {
        list.push_back(service.get());
    }
    return list;
}

bool ServicesFactory::SelectService(int id) {
    ITranslateService* service = nullptr;
    {
        SharedLock lock(lock_);
        service = FindServiceLocked(id);
        if (service == nullptr) {
            service = FirstUsableServiceLocked();
        }
    }
    if (service == nullptr || !service->IsVisible()) {
        return false;
    }
    ITranslateService* current = current_.load();
    if (current != nullptr && current->GetId() == service->GetId()) {
        return true;
    }
    current_.store(service);
    observers_.Notify([](ServicesFactoryObserver* observer) { observer->OnServiceChanged(); });
    return true;
}

bool ServicesFactory::ReplaceStoppedCurrent() {
    const ITranslateService* current = current_.load();
    if (current == nullptr || !current->HasStopped()) {
        return false;
    }
    ITranslateService* replacement = FirstUsableService();
    current_.store(replacement);
    observers_.Notify([](ServicesFactoryObserver* observer) { observer->OnServiceChanged(); });
    return true;
}

void ServicesFactory::ApplyServicesOrder(const std::vector<int>& order) {
    ExclusiveLock lock(lock_);
    const size_t count = std::min(services_.size(), order.size());
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < services_.size(); ++j) {
            if (services_[j]->GetId() == order[i]) {
                if (j != i) {
                    std::swap(services_[i], services_[j]);
                }
                break;
            }
        }
    }
}

void ServicesFactory::Register(ServicesFactoryObserver* observer) {
    observers_.Add(observer);
}

void ServicesFactory::Unregister(ServicesFactoryObserver* observer) {
    observers_.Remove(observer);
}

ServicesFactory& GetServicesFactory() {
    // Never destroyed: the worker destroys the services on its own thread, and
    // script engines must not be torn down by the exit sequence after COM is gone.
    static ServicesFactory* const factory = new ServicesFactory;
    return *factory;
}

} // namespace services
