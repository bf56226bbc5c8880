#pragma once

#include <windows.h>
#include <activscp.h>
#include <servprov.h>
#include <urlmon.h>

#include <string>
#include <unordered_map>

#include "utils/ComPtr.h"

namespace script {

// The site that one script engine talks back to, and the owner of that engine.
//
// Besides IUnknown and IActiveScriptSite, QueryInterface also answers
// IServiceProvider and IInternetHostSecurityManager. The engine runs with
// INTERFACE_USES_SECURITY_MANAGER and asks the site for the host security
// manager before it creates or binds to any COM object on a script's behalf;
// this site refuses every action, so `new ActiveXObject(...)` and
// `GetObject(...)` fail and scripts see only the engine's built-ins.
//
// Reference counted: the count starts at 0 and the owner takes the first
// reference. The engine holds a reference of its own while it is attached, so
// the owner calls CloseEngine before dropping its reference.
class ActiveScriptSite : public IActiveScriptSite, public IServiceProvider, public IInternetHostSecurityManager {
public:
    ActiveScriptSite() = default;
    ActiveScriptSite(const ActiveScriptSite&) = delete;
    ActiveScriptSite& operator=(const ActiveScriptSite&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // IActiveScriptSite
    STDMETHODIMP GetLCID(LCID* lcid) override;
    STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD returnMask, IUnknown** item, ITypeInfo** typeInfo) override;
    STDMETHODIMP GetDocVersionString(BSTR* version) override;
    STDMETHODIMP OnScriptTerminate(const VARIANT* result, const EXCEPINFO* exception) override;
    STDMETHODIMP OnStateChange(SCRIPTSTATE state) override;
    STDMETHODIMP OnScriptError(IActiveScriptError* error) override;
    STDMETHODIMP OnEnterScript() override;
    STDMETHODIMP OnLeaveScript() override;

protected:
    // Only Release destroys a site.
    virtual ~ActiveScriptSite();

public:
    // Replaces any engine by a new one of the given class, sandboxed and
    // initialised, with its dispatch for global names at hand.
    virtual HRESULT CreateEngine(REFCLSID classId);
    virtual HRESULT CreateVBScriptEngine();
    virtual HRESULT CreateJScriptEngine();
    // Disconnects, closes and releases the engine; S_OK also when there is none.
    virtual HRESULT CloseEngine();
    // The last state the engine reported (SCRIPTSTATE numbers).
    virtual LONG GetScriptState();
    // Adds the script's global code and functions to the engine.
    virtual HRESULT ParseScript(const std::wstring& text);
    virtual HRESULT AddNamedItem(const wchar_t* name, IUnknown* object, bool globalMembers);
    // Puts the engine in the connected state, which runs the global code.
    virtual HRESULT Run();
    virtual HRESULT Stop();

    // The engine's dispatch for global names, or null; the site keeps the reference.
    [[nodiscard]] IDispatch* ScriptDispatch() const { return scriptDispatch_.Get(); }
    // The formatted description of the last script error; empty until the first.
    [[nodiscard]] const std::wstring& ErrorText() const { return errorText_; }
    // How many script errors the engine has reported to this site.
    [[nodiscard]] ULONG ErrorCount() const { return errorCount_; }

    // IServiceProvider: only the host security manager is offered.
    STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** object) override;

    // IInternetHostSecurityManager: every action and custom policy is refused.
    STDMETHODIMP GetSecurityId(BYTE* securityId, DWORD* size, DWORD_PTR reserved) override;
    STDMETHODIMP ProcessUrlAction(DWORD action, BYTE* policy, DWORD policySize, BYTE* context, DWORD contextSize,
                                  DWORD flags, DWORD reserved) override;
    STDMETHODIMP QueryCustomPolicy(REFGUID key, BYTE** policy, DWORD* policySize, BYTE* context, DWORD contextSize,
                                   DWORD reserved) override;

private:
    utils::ComPtr<IActiveScript> engine_;
    utils::ComPtr<IDispatch> scriptDispatch_;
    LONG scriptState_ = 0;
    LONG refCount_ = 0;
    std::unordered_map<std::wstring, utils::ComPtr<IUnknown>> namedItems_;
    std::wstring errorText_;
    ULONG errorCount_ = 0;
};

} // namespace script
