#include "services/ServicesFactory.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "json/TextFile.h"
#include "languages/Languages.h"
#include "script/ScriptHost.h"
#include "utils/DataFolder.h"
#include "utils/Folders.h"
#include "utils/SrwLock.h"
#include "utils/TextConversion.h"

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
    if (!coreHost.Load(core)) {
        error = L"Failed to read scripts core file.";
        return false;
    }
    std::wstring version;
    if (!coreHost.CallString(L"Core_GetVersion", version)) {
        error = coreHost.ErrorText();
        if (error.empty()) {
            // A result that is no text leaves the host without an error text.
            error = L"Failed to read scripts core file.";
        }
        return false;
    }
    return true;
}

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

bool IsIdentifierPart(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'$';
}

// Whether the name at `at` stands in "function NAME() { return NUMBER; }",
// with any spaces and line breaks between the words and the semicolon free,
// as the shipped scripts declare their constants; `value` gets the number.
bool ReadPlainDeclaration(std::wstring_view text, size_t at, size_t nameLength, int& value) {
    constexpr std::wstring_view kFunction = L"function";
    constexpr std::wstring_view kReturn = L"return";
    size_t keywordEnd = at;
    while (keywordEnd > 0 && IsSpace(text[keywordEnd - 1])) {
        --keywordEnd;
    }
    if (keywordEnd == at || keywordEnd < kFunction.size() ||
        text.substr(keywordEnd - kFunction.size(), kFunction.size()) != kFunction) {
        return false;
    }
    const size_t keyword = keywordEnd - kFunction.size();
    if (keyword > 0 && IsIdentifierPart(text[keyword - 1])) {
        return false;
    }

    size_t next = at + nameLength;
    const auto skipSpace = [&] {
        while (next < text.size() && IsSpace(text[next])) {
            ++next;
        }
    };
    const auto expect = [&](std::wstring_view token) {
        skipSpace();
        if (text.substr(next, token.size()) != token) {
            return false;
        }
        next += token.size();
        return true;
    };
    if (!expect(L"(") || !expect(L")") || !expect(L"{") || !expect(kReturn) ||
        (next < text.size() && IsIdentifierPart(text[next]))) {
        return false;
    }
    skipSpace();
    const bool negative = next < text.size() && text[next] == L'-';
    if (negative) {
        ++next;
    }
    // Nine digits always fit an int.
    constexpr size_t kMaxDigits = 9;
    const size_t digits = next;
    int number = 0;
    while (next < text.size() && text[next] >= L'0' && text[next] <= L'9' && next - digits < kMaxDigits) {
        number = number * 10 + (text[next] - L'0');
        ++next;
    }
    if (next == digits || (next < text.size() && IsIdentifierPart(text[next]))) {
        return false;
    }
    skipSpace();
    if (next < text.size() && text[next] == L';') {
        ++next;
    }
    if (!expect(L"}")) {
        return false;
    }
    value = negative ? -number : number;
    return true;
}

// The number the function `name` returns, when the service's scripts (Core.js
// and Service.js) declare it once and plainly: "function NAME() { return 5; }".
// Any other mention of the name, a second declaration, an assignment or a
// comment, means that only running the script can tell.
bool DeclaredNumber(std::wstring_view core, std::wstring_view script, std::wstring_view name, int& value) {
    size_t mentions = 0;
    std::wstring_view text;
    size_t at = 0;
    for (const std::wstring_view candidate : {core, script}) {
        for (size_t found = candidate.find(name); found != std::wstring_view::npos;
             found = candidate.find(name, found + 1)) {
            ++mentions;
            text = candidate;
            at = found;
        }
    }
    return mentions == 1 && ReadPlainDeclaration(text, at, name.size(), value);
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

// A service folder as its script describes itself, before it runs.
struct DeclaredFolder {
    std::wstring name;
    std::wstring script;
    int id = 0;
};

// Every folder a full load would set up, in its order, with its script and
// declared id; false when a script does not declare its id plainly.
bool ReadDeclaredFolders(const std::wstring& folder, const std::wstring& core, std::vector<DeclaredFolder>& folders) {
    for (std::wstring& name : SubFolders(folder)) {
        DeclaredFolder entry{std::move(name)};
        if (!ReadServiceScript(folder, entry.name, entry.script)) {
            continue;
        }
        if (!DeclaredNumber(core, entry.script, L"Service_GetId", entry.id)) {
            return false;
        }
        folders.push_back(std::move(entry));
    }
    return true;
}

// The index of the folder that declares `id`, or folders.size() when none
// does; false when two do, since which one comes first then depends on the
// settings' order.
bool FindDeclaredFolder(const std::vector<DeclaredFolder>& folders, int id, size_t& index) {
    index = folders.size();
    for (size_t i = 0; i < folders.size(); ++i) {
        if (folders[i].id == id) {
            if (index != folders.size()) {
                return false;
            }
            index = i;
        }
    }
    return true;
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
        std::wstring script;
        if (!ReadServiceScript(folder, name, script)) {
            continue;
        }
        auto service = std::make_unique<TranslateServiceScript>(this);
        if (!service->Initialize(ServiceFolderOf(folder, name), core + script)) {
            continue;
        }
        ExclusiveLock lock(lock_);
        services_.push_back(std::move(service));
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
    // Resolution looks other services up, so it runs on a copy of the list.
    for (ITranslateService* service : Services()) {
        service->ResolveCapabilities();
    }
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

bool ServicesFactory::StartOneService(int id) {
    DestroyServices();
    initializationError_.clear();
    std::wstring folder;
    std::wstring core;
    std::wstring ignored;
    if (!ServicesFolder(folder) || !IsFolder(folder) || !ReadCoreScript(folder, core) ||
        !CheckCoreScript(core, ignored)) {
        return false;
    }

    std::vector<DeclaredFolder> folders;
    if (!ReadDeclaredFolders(folder, core, folders)) {
        return false;
    }

    std::vector<std::pair<size_t, std::unique_ptr<TranslateServiceScript>>> loaded;
    std::vector<int> wanted = {id};
    std::vector<int> handled;
    while (!wanted.empty()) {
        const int next = wanted.back();
        wanted.pop_back();
        if (std::find(handled.begin(), handled.end(), next) != handled.end()) {
            continue;
        }
        handled.push_back(next);
        size_t index = 0;
        if (!FindDeclaredFolder(folders, next, index)) {
            return false;
        }
        auto service = std::make_unique<TranslateServiceScript>(this);
        if (index == folders.size() ||
            !service->Initialize(ServiceFolderOf(folder, folders[index].name), core + folders[index].script)) {
            if (next == id) {
                return false;
            }
            // No service has that id, as after a full load: the capability stays absent.
            continue;
        }
        if (service->GetId() != next) {
            return false;
        }
        // A capability handed to another id brings that service along.
        for (const DelegableCapability& capability : kDelegableCapabilities) {
            int value = 0;
            if (!DeclaredNumber(core, folders[index].script, capability.function, value) ||
                (value == 0) != service->HasCapability(capability.bit)) {
                return false;
            }
            if (value != 0 && value != -1) {
                wanted.push_back(value);
            }
        }
        loaded.emplace_back(index, std::move(service));
    }

    std::sort(loaded.begin(), loaded.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    {
        ExclusiveLock lock(lock_);
        for (auto& entry : loaded) {
            services_.push_back(std::move(entry.second));
        }
    }
    // A usable service among these proves that a full load finds one too.
    ITranslateService* chosen = FindService(id);
    if (chosen == nullptr || !chosen->IsVisible() || FirstUsableService() == nullptr) {
        DestroyServices();
        return false;
    }
    for (ITranslateService* service : Services()) {
        service->ResolveCapabilities();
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
