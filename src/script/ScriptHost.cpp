#include "script/ScriptHost.h"

#include <activscp.h>

#include <vector>

#include "script/ActiveScriptSite.h"
#include "utils/TextConversion.h"
#include "utils/TextFormat.h"
#include "utils/UniqueHandle.h"

namespace script {

namespace {

// The system's message text for a result, or empty when it has none.
std::wstring SystemMessage(HRESULT result) {
    wchar_t* message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(result), 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    const utils::UniqueLocalMemory owner(message);
    return length > 0 && message != nullptr ? std::wstring(message, length) : std::wstring();
}

} // namespace

bool VariantText(const VARIANT& value, std::wstring& text) {
    text.clear();
    switch (V_VT(&value)) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BOOL:
        // The variant conversion would give "-1"/"0"; the script's own text is wanted.
        text = V_BOOL(&value) != VARIANT_FALSE ? L"true" : L"false";
        return true;
    case VT_BSTR:
        text = utils::FromBstr(V_BSTR(&value));
        return true;
    default:
        break;
    }
    // The system declares the source as writable; the conversion leaves it alone.
    utils::UniqueVariant converted;
    if (FAILED(VariantChangeType(converted.Put(), const_cast<VARIANT*>(&value), 0, VT_BSTR)) ||
        V_VT(&converted.Get()) != VT_BSTR) {
        return false;
    }
    text = utils::FromBstr(V_BSTR(&converted.Get()));
    return true;
}

VARIANT IntegerArgument(int value) {
    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = VT_I4;
    V_I4(&argument) = value;
    return argument;
}

VARIANT TextArgument(std::wstring_view text) {
    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = VT_BSTR;
    // A null BSTR here means the allocation failed; the call refuses it.
    V_BSTR(&argument) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return argument;
}

VARIANT BooleanArgument(bool value) {
    VARIANT argument;
    VariantInit(&argument);
    V_VT(&argument) = VT_BOOL;
    V_BOOL(&argument) = value ? VARIANT_TRUE : VARIANT_FALSE;
    return argument;
}

ScriptHost::ScriptHost() = default;

ScriptHost::~ScriptHost() {
    Close();
}

void ScriptHost::Close() {
    dispatchIds_.clear();
    if (site_) {
        (void)site_->CloseEngine();
        site_.Reset();
    }
}

bool ScriptHost::Load(const std::wstring& text) {
    Close();
    site_.Assign(new ActiveScriptSite());

    HRESULT result = site_->CreateJScriptEngine();
    if (SUCCEEDED(result)) {
        result = site_->ParseScript(text);
    }
    if (SUCCEEDED(result)) {
        result = site_->Run();
    }
    // An engine may report an error in the global code to the site and still
    // return success; the script is then only partly defined.
    if (SUCCEEDED(result) && site_->ErrorCount() > 0) {
        result = SCRIPT_E_REPORTED;
    }
    if (SUCCEEDED(result)) {
        return true;
    }
    BuildErrorText(result, nullptr);
    // A half-loaded script is never called: later calls fail instead. The site
    // stays so that their ErrorText still shows this failure's script error.
    (void)site_->CloseEngine();
    return false;
}

bool ScriptHost::Invoke(const wchar_t* name, VARIANT* arguments, UINT count, utils::UniqueVariant& result) {
    VARIANT* slot = result.Put();
    if (arguments == nullptr) {
        count = 0;
    }
    // The engine wants the last argument first. The values move into this array
    // and the caller's elements are left empty.
    std::vector<VARIANT> reversed(count);
    const utils::ScopeExit clearArguments([&reversed] {
        for (VARIANT& argument : reversed) {
            VariantClear(&argument);
        }
    });
    bool complete = true;
    for (UINT i = 0; i < count; ++i) {
        VARIANT& moved = reversed[count - 1 - i];
        moved = arguments[i];
        VariantInit(&arguments[i]);
        if (V_VT(&moved) == VT_BSTR && V_BSTR(&moved) == nullptr) {
            complete = false;
        }
    }

    IDispatch* dispatch = site_ ? site_->ScriptDispatch() : nullptr;
    HRESULT outcome = S_OK;
    if (name == nullptr) {
        outcome = E_INVALIDARG;
    } else if (!complete) {
        outcome = E_OUTOFMEMORY;
    } else if (dispatch == nullptr) {
        outcome = E_UNEXPECTED;
    } else {
        DISPID id = DISPID_UNKNOWN;
        const auto known = dispatchIds_.find(name);
        if (known != dispatchIds_.end()) {
            id = known->second;
        } else {
            LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
            outcome = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
            if (SUCCEEDED(outcome)) {
                dispatchIds_.emplace(name, id);
            }
        }
        if (SUCCEEDED(outcome)) {
            DISPPARAMS parameters = {count > 0 ? reversed.data() : nullptr, nullptr, count, 0};
            outcome = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters, slot, nullptr,
                                       nullptr);
        }
    }
    if (FAILED(outcome)) {
        static_cast<void>(result.Put());
        BuildErrorText(outcome, name != nullptr ? name : L"");
        return false;
    }
    return true;
}

bool ScriptHost::CallString(const wchar_t* name, VARIANT* arguments, UINT count, std::wstring& text) {
    text.clear();
    utils::UniqueVariant result;
    if (!Invoke(name, arguments, count, result)) {
        return false;
    }
    return VariantText(result.Get(), text);
}

bool ScriptHost::CallInteger(const wchar_t* name, VARIANT* arguments, UINT count, int& value) {
    utils::UniqueVariant result;
    if (!Invoke(name, arguments, count, result)) {
        return false;
    }
    utils::UniqueVariant converted;
    if (FAILED(VariantChangeType(converted.Put(), const_cast<VARIANT*>(&result.Get()), 0, VT_INT)) ||
        V_VT(&converted.Get()) != VT_INT) {
        return false;
    }
    value = V_INT(&converted.Get());
    return true;
}

bool ScriptHost::CallBoolean(const wchar_t* name, VARIANT* arguments, UINT count, bool& value) {
    utils::UniqueVariant result;
    if (!Invoke(name, arguments, count, result)) {
        return false;
    }
    if (V_VT(&result.Get()) != VT_BOOL) {
        return false;
    }
    value = V_BOOL(&result.Get()) != VARIANT_FALSE;
    return true;
}

bool ScriptHost::CallObject(const wchar_t* name, VARIANT* arguments, UINT count, utils::ComPtr<IDispatch>& object) {
    object.Reset();
    utils::UniqueVariant result;
    if (!Invoke(name, arguments, count, result)) {
        return false;
    }
    const VARIANT& value = result.Get();
    if (V_VT(&value) != VT_DISPATCH || V_DISPATCH(&value) == nullptr) {
        return false;
    }
    object.Assign(V_DISPATCH(&value));
    return true;
}

HRESULT ScriptHost::GetProperty(IDispatch* object, const wchar_t* name, VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    VariantInit(value);
    if (object == nullptr || name == nullptr) {
        return E_INVALIDARG;
    }
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT result = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(result)) {
        return result;
    }
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, value, nullptr, nullptr);
}

void ScriptHost::BuildErrorText(HRESULT result, const wchar_t* functionName) {
    // Read before anything else can change it.
    const DWORD lastError = GetLastError();

    errorText_.clear();
    if (functionName != nullptr) {
        errorText_ += L"Called function: ";
        errorText_ += functionName;
        errorText_ += L"\n\n";
    }
    if (site_ && !site_->ErrorText().empty()) {
        errorText_ += site_->ErrorText();
        errorText_ += L"\n\n";
    }
    if (result == S_OK) {
        result = HRESULT_FROM_WIN32(lastError);
    }
    if (result == S_OK) {
        return;
    }
    const std::wstring message = SystemMessage(result);
    if (!message.empty()) {
        errorText_ += L"0x" + utils::HexCode(static_cast<unsigned long>(result)) + L": " + message;
    }
}

bool EncodeUriComponent(const std::wstring& text, std::wstring& encoded) {
    encoded.clear();
    ScriptHost host;
    if (!host.Load(L"function encode(s) { return encodeURIComponent(s); }")) {
        return false;
    }
    VARIANT arguments[] = {TextArgument(text)};
    return host.CallString(L"encode", arguments, 1, encoded);
}

} // namespace script
