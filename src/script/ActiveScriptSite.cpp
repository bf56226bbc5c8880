/*
 * Creates one script engine, hosts it and answers its callbacks, so that it runs parsed text with
 * no access to outside COM objects. CreateEngine prepares the engine, ParseScript hands it source
 * and Run connects it; the first two steps must come in that order. Meanwhile the engine calls
 * back into the same object: state changes and errors are recorded in fields that Stop and the
 * owner read later, named items are looked up in a shared map, and security questions are answered
 * with a refusal. CloseEngine undoes the set-up and also runs before a new engine is made and on
 * destruction.
 */
#include "script/ActiveScriptSite.h"

#include <objsafe.h>

#include <cstring>
#include <utility>

#include "script/ComGuids.h"
#include "utils/TextConversion.h"
#include "utils/TextFormat.h"
#include "utils/UniqueHandle.h"

namespace script {

namespace {

constexpr DWORD kEngineClassContext =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// Untrusted data plus the host security manager is what keeps ActiveXObject and
// GetObject out of a script's reach. Untrusted caller is left out: with it the
// engine refuses our own calls under Wine.
constexpr DWORD kSafetyOptions = INTERFACESAFE_FOR_UNTRUSTED_DATA | INTERFACE_USES_SECURITY_MANAGER;

// JScript 5.8 behaviour (JSON among others); has to be chosen before the site is set.
void SelectLanguageVersion(IActiveScript* engine) {
    // An engine without this interface keeps its default version, and CreateEngine carries on
    // regardless.
    utils::ComPtr<IActiveScriptProperty> property;
    if (FAILED(engine->QueryInterface(IID_PPV_ARGS(property.Put())))) {
        return;
    }
    VARIANT version;
    VariantInit(&version);
    V_VT(&version) = VT_I4;
    V_I4(&version) = SCRIPTLANGUAGEVERSION_5_8;
    // A script that needs JSON reports its own error when this is refused.
    (void)property->SetProperty(SCRIPTPROP_INVOKEVERSIONING, nullptr, &version);
}

// Passes the same bits as mask and as value, so both options are switched on and the engine's
// other safety options stay as they were. Unlike the version choice, a failure here makes
// CreateEngine give up.
HRESULT RestrictEngine(IActiveScript* engine) {
    utils::ComPtr<IObjectSafety> safety;
    HRESULT result = engine->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(safety.Put()));
    if (FAILED(result)) {
        return result;
    }
    return safety->SetInterfaceSafetyOptions(IID_IActiveScriptParse, kSafetyOptions, kSafetyOptions);
}

} // namespace

ActiveScriptSite::~ActiveScriptSite() {
    (void)CloseEngine();
    // The items go only after the engine is closed, because until then it may still ask
    // GetItemInfo for them.
    namedItems_.clear();
    errorText_.clear();
}

STDMETHODIMP ActiveScriptSite::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    // Each base interface brings its own IUnknown, so IUnknown is answered through
    // IActiveScriptSite every time: COM compares IUnknown pointers to tell whether two interfaces
    // belong to one object.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IActiveScriptSite)) {
        *object = static_cast<IActiveScriptSite*>(this);
    } else if (IsEqualIID(iid, IID_IServiceProvider)) {
        *object = static_cast<IServiceProvider*>(this);
    } else if (IsEqualIID(iid, IID_IInternetHostSecurityManager)) {
        *object = static_cast<IInternetHostSecurityManager*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) ActiveScriptSite::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

STDMETHODIMP_(ULONG) ActiveScriptSite::Release() {
    // The new count is kept in a local, since refCount_ must not be read once the object may be
    // gone.
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count);
}

STDMETHODIMP ActiveScriptSite::GetLCID(LCID* lcid) {
    if (lcid == nullptr) {
        return E_POINTER;
    }
    *lcid = LOCALE_SYSTEM_DEFAULT;
    return S_OK;
}

STDMETHODIMP ActiveScriptSite::GetItemInfo(LPCOLESTR name, DWORD returnMask, IUnknown** item, ITypeInfo** typeInfo) {
    if (name == nullptr) {
        return E_INVALIDARG;
    }
    if (item != nullptr) {
        *item = nullptr;
    }
    if (typeInfo != nullptr) {
        *typeInfo = nullptr;
    }
    // The match is exact, case included. Both outputs are already null here, so an unknown name
    // leaves the engine nothing to release.
    const auto found = namedItems_.find(name);
    if (found == namedItems_.end() || !found->second) {
        return TYPE_E_ELEMENTNOTFOUND;
    }
    IUnknown* object = found->second.Get();

    // Holds the object's reference until the type information has been obtained too; a failure
    // there releases it and leaves *item null.
    utils::ComPtr<IUnknown> unknown;
    if ((returnMask & SCRIPTINFO_IUNKNOWN) != 0 && item != nullptr) {
        const HRESULT result = object->QueryInterface(IID_PPV_ARGS(unknown.Put()));
        if (FAILED(result)) {
            return result;
        }
    }
    // Type information comes from the object's class if it offers that, otherwise from its
    // dispatch interface. When neither works the whole request fails, even if the object itself
    // was found.
    if ((returnMask & SCRIPTINFO_ITYPEINFO) != 0 && typeInfo != nullptr) {
        utils::ComPtr<IProvideClassInfo> classInfo;
        HRESULT result = object->QueryInterface(IID_PPV_ARGS(classInfo.Put()));
        if (SUCCEEDED(result)) {
            result = classInfo->GetClassInfo(typeInfo);
        }
        if (FAILED(result)) {
            utils::ComPtr<IDispatch> dispatch;
            result = object->QueryInterface(IID_PPV_ARGS(dispatch.Put()));
            if (SUCCEEDED(result)) {
                result = dispatch->GetTypeInfo(0, LOCALE_SYSTEM_DEFAULT, typeInfo);
            }
        }
        if (FAILED(result)) {
            *typeInfo = nullptr;
            return result;
        }
    }
    // Detach passes the reference to the engine. If the object was not asked for in returnMask,
    // this stores null.
    if (item != nullptr) {
        *item = unknown.Detach();
    }
    return S_OK;
}

STDMETHODIMP ActiveScriptSite::GetDocVersionString(BSTR*) {
    return E_NOTIMPL;
}

STDMETHODIMP ActiveScriptSite::OnScriptTerminate(const VARIANT*, const EXCEPINFO*) {
    return S_OK;
}

STDMETHODIMP ActiveScriptSite::OnStateChange(SCRIPTSTATE state) {
    // Stop decides by this value, so it follows what the engine reports and not what was last
    // requested.
    scriptState_ = static_cast<LONG>(state);
    return S_OK;
}

STDMETHODIMP ActiveScriptSite::OnScriptError(IActiveScriptError* error) {
    if (error == nullptr) {
        return E_POINTER;
    }
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    (void)error->GetSourcePosition(&context, &line, &column);

    utils::UniqueBstr sourceLine;
    (void)error->GetSourceLineText(sourceLine.Put());

    // Zeroed so that a failed GetExceptionInfo leaves null strings and no callback to act on.
    EXCEPINFO info = {};
    (void)error->GetExceptionInfo(&info);
    // An engine may postpone filling in the strings; they have to be fetched before they are taken
    // over for freeing below.
    if (info.pfnDeferredFillIn != nullptr) {
        (void)info.pfnDeferredFillIn(&info);
    }
    const utils::UniqueBstr source(info.bstrSource);
    const utils::UniqueBstr description(info.bstrDescription);
    const utils::UniqueBstr helpFile(info.bstrHelpFile);

    errorText_ = L"Source: " + utils::FromBstr(source.Get()) + L"\nError: " +
                 utils::HexCode(static_cast<unsigned long>(info.scode)) + L"\nDescription: " +
                 utils::FromBstr(description.Get()) + L"\nLine: " +
                 std::to_wstring(static_cast<unsigned long>(line) + 1) + L" Column: " +
                 std::to_wstring(static_cast<long>(column)) + L"\n\nCode:\n" + utils::FromBstr(sourceLine.Get());

    // Never reset, not even by CreateEngine. ScriptHost::Load relies on it to notice errors in
    // global code that Run reported as success, and uses a new site for each load.
    ++errorCount_;

    // Not handled here: the engine ends the script as it would without a site.
    return S_OK;
}

STDMETHODIMP ActiveScriptSite::OnEnterScript() {
    return S_OK;
}

STDMETHODIMP ActiveScriptSite::OnLeaveScript() {
    return S_OK;
}

HRESULT ActiveScriptSite::CreateEngine(REFCLSID classId) {
    (void)CloseEngine();

    // Stays local until the restrictions are accepted, so after a failure engine_ is empty and the
    // other methods answer E_UNEXPECTED.
    utils::ComPtr<IActiveScript> engine;
    HRESULT result = CoCreateInstance(classId, nullptr, kEngineClassContext, IID_PPV_ARGS(engine.Put()));
    if (FAILED(result)) {
        return result;
    }
    SelectLanguageVersion(engine.Get());
    // An engine that cannot be sandboxed is not used at all.
    result = RestrictEngine(engine.Get());
    if (FAILED(result)) {
        (void)engine->Close();
        return result;
    }

    engine_ = std::move(engine);
    (void)engine_->SetScriptSite(this);
    (void)engine_->GetScriptDispatch(nullptr, scriptDispatch_.Put());
    // InitNew has to precede any ParseScriptText call on the engine.
    utils::ComPtr<IActiveScriptParse> parse;
    if (SUCCEEDED(engine_->QueryInterface(IID_PPV_ARGS(parse.Put())))) {
        (void)parse->InitNew();
    }
    return S_OK;
}

HRESULT ActiveScriptSite::CreateVBScriptEngine() {
    return CreateEngine(kClsidVBScript);
}

HRESULT ActiveScriptSite::CreateJScriptEngine() {
    return CreateEngine(kClsidJScript);
}

// The dispatch is released first because it belongs to the engine. Close makes the engine drop its
// reference to this site, so the caller must hold one of its own. Named items are kept.
HRESULT ActiveScriptSite::CloseEngine() {
    scriptDispatch_.Reset();
    if (!engine_) {
        return S_OK;
    }
    (void)Stop();
    (void)engine_->Close();
    engine_.Reset();
    return S_OK;
}

LONG ActiveScriptSite::GetScriptState() {
    return scriptState_;
}

HRESULT ActiveScriptSite::ParseScript(const std::wstring& text) {
    if (!engine_) {
        return E_UNEXPECTED;
    }
    utils::ComPtr<IActiveScriptParse> parse;
    if (FAILED(engine_->QueryInterface(IID_PPV_ARGS(parse.Put())))) {
        return E_FAIL;
    }
    EXCEPINFO info = {};
    // Before Run the global code is only queued; on an engine that is already connected it
    // executes during this call.
    const HRESULT result = parse->ParseScriptText(text.c_str(), nullptr, nullptr, nullptr, 0, 0, 0, nullptr, &info);
    // The error itself reaches the site; only the strings are ours to free.
    const utils::UniqueBstr source(info.bstrSource);
    const utils::UniqueBstr description(info.bstrDescription);
    const utils::UniqueBstr helpFile(info.bstrHelpFile);
    return result;
}

HRESULT ActiveScriptSite::AddNamedItem(const wchar_t* name, IUnknown* object, bool globalMembers) {
    if (!engine_) {
        return E_UNEXPECTED;
    }
    if (object == nullptr || name == nullptr) {
        return E_INVALIDARG;
    }
    // A name stays taken for the life of the site, across engines too; a second registration
    // leaves the first object in place.
    if (namedItems_.find(name) != namedItems_.end()) {
        return E_FAIL;
    }
    utils::ComPtr<IUnknown> held;
    held.Assign(object);
    // Stored before the engine hears of the name, since it may call GetItemInfo from within
    // AddNamedItem, above all for global members. The entry is removed again if the engine
    // refuses.
    const auto entry = namedItems_.emplace(name, std::move(held)).first;
    DWORD flags = SCRIPTITEM_ISVISIBLE | SCRIPTITEM_ISSOURCE;
    if (globalMembers) {
        flags |= SCRIPTITEM_GLOBALMEMBERS;
    }
    const HRESULT result = engine_->AddNamedItem(name, flags);
    if (FAILED(result)) {
        namedItems_.erase(entry);
    }
    return result;
}

HRESULT ActiveScriptSite::Run() {
    if (!engine_) {
        return E_UNEXPECTED;
    }
    return engine_->SetScriptState(SCRIPTSTATE_CONNECTED);
}

HRESULT ActiveScriptSite::Stop() {
    if (!engine_) {
        return E_UNEXPECTED;
    }
    // An engine that is initialised but was never run is connected first, which executes any code
    // still queued.
    if (scriptState_ == SCRIPTSTATE_INITIALIZED) {
        (void)engine_->SetScriptState(SCRIPTSTATE_CONNECTED);
    }
    return engine_->SetScriptState(SCRIPTSTATE_DISCONNECTED);
}

STDMETHODIMP ActiveScriptSite::QueryService(REFGUID service, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // The site is its own security manager, so the answer is another interface of this same
    // object, with a reference added for the caller.
    if (IsEqualGUID(service, SID_SInternetHostSecurityManager)) {
        return QueryInterface(iid, object);
    }
    return E_NOINTERFACE;
}

STDMETHODIMP ActiveScriptSite::GetSecurityId(BYTE*, DWORD*, DWORD_PTR) {
    return E_NOTIMPL;
}

STDMETHODIMP ActiveScriptSite::ProcessUrlAction(DWORD, BYTE* policy, DWORD policySize, BYTE*, DWORD, DWORD, DWORD) {
    // The buffer is plain bytes, hence the copy instead of a DWORD assignment. With a missing or
    // too small buffer nothing is written, but S_FALSE still tells the engine that the action is
    // refused.
    if (policy != nullptr && policySize >= sizeof(DWORD)) {
        const DWORD disallow = URLPOLICY_DISALLOW;
        std::memcpy(policy, &disallow, sizeof(disallow));
    }
    return S_FALSE;
}

STDMETHODIMP ActiveScriptSite::QueryCustomPolicy(REFGUID, BYTE** policy, DWORD* policySize, BYTE*, DWORD, DWORD) {
    if (policy == nullptr || policySize == nullptr) {
        return E_POINTER;
    }
    *policy = nullptr;
    *policySize = 0;
    // The caller frees this block with CoTaskMemFree, so it must come from the COM allocator. S_OK
    // here means that a policy was supplied, and that policy is the refusal.
    auto* block = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(DWORD)));
    if (block == nullptr) {
        return E_OUTOFMEMORY;
    }
    const DWORD disallow = URLPOLICY_DISALLOW;
    std::memcpy(block, &disallow, sizeof(disallow));
    *policy = block;
    *policySize = sizeof(DWORD);
    return S_OK;
}

} // namespace script
