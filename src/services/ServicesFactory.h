#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/ITranslateService.h"
#include "services/ServicesFactoryObserver.h"
#include "services/TranslateServiceScript.h"

namespace services {

// The capabilities a service may hand to another one, each with the script
// function that answers 0 (its own), -1 (none) or the id of the service that
// does it for this one.
struct DelegableCapability {
    const wchar_t* function;
    uint32_t bit;
};
inline constexpr DelegableCapability kDelegableCapabilities[] = {
    {L"Service_GetCapabiltyTranslate", CapabilityTranslate},
    {L"Service_GetCapabiltyDetectLanguage", CapabilityDetectLanguage},
    {L"Service_GetCapabiltyPlayText", CapabilityPlayText}};

// The registry of loaded services, their order, the current service and the
// observers of its changes.
//
// The worker loads and destroys the services; the user-interface thread
// reorders them and selects the current one; the worker and the spell checker
// look services up. The list is guarded by a lock so that a lookup never sees
// a reordering half done.
class ServicesFactory {
public:
    ServicesFactory() = default;
    ~ServicesFactory();
    ServicesFactory(const ServicesFactory&) = delete;
    ServicesFactory& operator=(const ServicesFactory&) = delete;

    // The folder scanned for Core.js and the service folders; empty (the
    // default) means "Services" beside the program.
    void SetServicesFolder(std::wstring folder);
    // The folder in use; false when the program folder cannot be found.
    [[nodiscard]] bool ServicesFolder(std::wstring& folder) const;

    // Destroys any loaded services, then loads every service of the services
    // folder. On failure InitializationError() tells why.
    [[nodiscard]] bool LoadServices();
    // The worker's start-up: LoadServices, ResolveCapabilities of every service
    // in list order, and the first usable service made current. On failure the
    // initialisation error is set and the services are destroyed.
    [[nodiscard]] bool StartServices();
    // Destroys every service, empties the list and forgets the current service.
    void DestroyServices();

    // The command-line companion's start: loads the folders in the order of
    // the full start only until the service with `id` and every service it
    // hands a capability to are there, resolves them and makes `id` current,
    // as StartServices followed by SelectService(id) would leave them. False,
    // with nothing loaded and no initialisation error, when no visible service
    // has that id or none of the loaded ones can translate: StartServices then
    // gives the answer.
    // Only the delegates of the capabilities in `capabilities` are loaded with it
    // (a translation needs no speech); the others stay unresolved.
    [[nodiscard]] bool StartOneService(int id, uint32_t capabilities = ~0u);

    // (Re)initialises `service` from the folder `folderName` of the services
    // folder. The service is not added to the list. Names that are not a
    // single plain folder name are refused.
    [[nodiscard]] bool LoadServiceFromFolder(TranslateServiceScript& service, const std::wstring& folderName) const;

    // The first service in list order with that id, or null.
    [[nodiscard]] ITranslateService* FindService(int id) const;
    [[nodiscard]] bool GetServiceName(int id, std::wstring& name) const;
    // The first visible service that can translate, or null.
    [[nodiscard]] ITranslateService* FirstUsableService() const;
    // The services in list order.
    [[nodiscard]] std::vector<ITranslateService*> Services() const;

    [[nodiscard]] ITranslateService* CurrentService() const { return current_.load(); }
    // Makes the service current (an unknown id: the first usable one) and tells
    // the observers when it changed; false for an invisible service or none.
    [[nodiscard]] bool SelectService(int id);
    // When the current service has stopped responding, makes the first usable
    // one current, as SelectService does for an id it cannot find, and tells
    // the observers; true when it replaced it. The worker asks after each task.
    bool ReplaceStoppedCurrent();
    // Moves the services with the given ids to the front, in that order.
    void ApplyServicesOrder(const std::vector<int>& order);

    // Observers are not owned and are told in registration order.
    void Register(ServicesFactoryObserver* observer);
    void Unregister(ServicesFactoryObserver* observer);

    [[nodiscard]] const std::wstring& InitializationError() const { return initializationError_; }
    // What the last load left out and why, in words for the user: a folder
    // whose id another folder has already, a service that stopped responding
    // while it was set up. The program shows none of it; the companion does.
    [[nodiscard]] const std::vector<std::wstring>& LoadNotices() const { return notices_; }

private:
    // Loads the service of one folder and appends it to the list; false when
    // it has no script, does not set up or has an id the list has already.
    bool AddService(const std::wstring& folder, const std::wstring& name, const std::wstring& core);
    // ResolveCapabilities of every service in list order, with a notice for each that stopped responding.
    void ResolveAll();
    [[nodiscard]] static std::wstring StoppedNotice(const std::wstring& name);
    [[nodiscard]] ITranslateService* FindServiceLocked(int id) const;
    [[nodiscard]] ITranslateService* FirstUsableServiceLocked() const;

    std::wstring servicesFolder_;
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::vector<std::unique_ptr<TranslateServiceScript>> services_;
    std::atomic<ITranslateService*> current_{nullptr};
    locale::ObserverList<ServicesFactoryObserver> observers_;
    std::wstring initializationError_;
    std::vector<std::wstring> notices_;
    // Folders whose script stopped responding while it set up; they stay off for the rest of the run.
    std::vector<std::wstring> stoppedFolders_;
};

// The process-wide registry.
ServicesFactory& GetServicesFactory();

} // namespace services
