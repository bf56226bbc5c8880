#include "script/ScriptHost.h"

#include <activscp.h>

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/ActiveScriptSite.h"
#include "utils/TextConversion.h"
#include "utils/TextFormat.h"
#include "utils/UniqueHandle.h"

namespace script {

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

namespace {

std::atomic<DWORD> timeLimit{ScriptHost::kDefaultTimeLimitMs};

// ErrorText of a failed Load or call, built on the engine's thread, where the
// system's last error is the one that counts.
std::wstring BuildErrorText(HRESULT result, const wchar_t* functionName, const ActiveScriptSite* site) {
    // Read before anything else can change it.
    const DWORD lastError = GetLastError();

    std::wstring text;
    if (functionName != nullptr) {
        text += L"Called function: ";
        text += functionName;
        text += L"\n\n";
    }
    if (site != nullptr && !site->ErrorText().empty()) {
        text += site->ErrorText();
        text += L"\n\n";
    }
    if (result == S_OK) {
        result = HRESULT_FROM_WIN32(lastError);
    }
    if (result == S_OK) {
        return text;
    }
    const std::wstring message = utils::SystemMessage(static_cast<unsigned long>(result));
    if (!message.empty()) {
        text += L"0x" + utils::HexCode(static_cast<unsigned long>(result)) + L": " + message;
    }
    return text;
}

// The value as an integer, as the Call operations convert it (an empty value is 0).
bool ToInteger(const VARIANT& value, int& number) {
    utils::UniqueVariant converted;
    if (FAILED(VariantChangeType(converted.Put(), const_cast<VARIANT*>(&value), 0, VT_INT)) ||
        V_VT(&converted.Get()) != VT_INT) {
        return false;
    }
    number = V_INT(&converted.Get());
    return true;
}

// A property of a script object into the empty `slot`, on the engine's thread.
HRESULT ReadProperty(IDispatch* object, const wchar_t* name, VARIANT* slot) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    HRESULT result = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(result)) {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        result = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, slot, nullptr, nullptr);
    }
    return result;
}

// Moves a result that holds an object out of a variant that leaves the
// engine's thread: only the kind stays.
void KeepObjectsOnTheEngine(VARIANT& value) {
    if (V_VT(&value) == VT_DISPATCH || V_VT(&value) == VT_UNKNOWN) {
        VariantClear(&value);
        V_VT(&value) = VT_UNKNOWN;
        V_UNKNOWN(&value) = nullptr;
    }
}

} // namespace

// What lives on the engine's thread and is only touched there.
struct ScriptHost::Engine {
    utils::ComPtr<ActiveScriptSite> site;
    // Dispatch ids of the global functions called so far; they stay valid for
    // the life of the engine and save a name look-up on every call.
    std::unordered_map<std::wstring, DISPID> dispatchIds;

    void Close() {
        dispatchIds.clear();
        if (site) {
            (void)site->CloseEngine();
        }
    }
};

// One call: its arguments and its outcome, held by the caller and the work alike.
struct ScriptHost::Call {
    std::vector<VARIANT> arguments; // in the engine's order
    utils::UniqueVariant result;
    bool invoked = false;
    std::wstring errorText;

    ~Call() {
        for (VARIANT& argument : arguments) {
            VariantClear(&argument);
        }
    }
};

ScriptHost::ScriptHost() : engine_(std::make_shared<Engine>()) {}

ScriptHost::~ScriptHost() {
    Close();
}

void ScriptHost::SetTimeLimit(DWORD milliseconds) {
    timeLimit.store(milliseconds);
}

DWORD ScriptHost::TimeLimit() {
    return timeLimit.load();
}

bool ScriptHost::OnEngine(std::function<void()> work) {
    const bool wasStopped = thread_.GaveUp();
    if (thread_.Run(std::move(work), TimeLimit())) {
        return true;
    }
    if (!wasStopped) {
        errorText_ =
            L"The script did not finish within " + std::to_wstring(TimeLimit()) + L" ms; the host stopped for good.";
    }
    return false;
}

void ScriptHost::Close() {
    if (Stopped()) {
        return;
    }
    const std::shared_ptr<Engine> engine = engine_;
    static_cast<void>(OnEngine([engine] {
        engine->Close();
        engine->site.Reset();
    }));
}

bool ScriptHost::Load(const std::wstring& text) {
    const std::shared_ptr<Engine> engine = engine_;
    const auto outcome = std::make_shared<std::pair<bool, std::wstring>>(false, std::wstring());
    const bool finished = OnEngine([engine, text, outcome] {
        engine->Close();
        engine->site.Assign(new ActiveScriptSite());
        ActiveScriptSite& site = *engine->site.Get();
        HRESULT result = site.CreateJScriptEngine();
        if (SUCCEEDED(result)) {
            result = site.ParseScript(text);
        }
        if (SUCCEEDED(result)) {
            result = site.Run();
        }
        // An engine may report an error in the global code to the site and still
        // return success; the script is then only partly defined.
        if (SUCCEEDED(result) && site.ErrorCount() > 0) {
            result = SCRIPT_E_REPORTED;
        }
        if (SUCCEEDED(result)) {
            outcome->first = true;
            return;
        }
        outcome->second = BuildErrorText(result, nullptr, &site);
        // A half-loaded script is never called: later calls fail instead. The site
        // stays so that their ErrorText still shows this failure's script error.
        (void)site.CloseEngine();
    });
    if (!finished) {
        return false;
    }
    if (!outcome->first) {
        errorText_ = outcome->second;
    }
    return outcome->first;
}

bool ScriptHost::Invoke(const wchar_t* name, VARIANT* arguments, UINT count, const std::shared_ptr<Call>& call) {
    if (arguments == nullptr) {
        count = 0;
    }
    // The engine wants the last argument first. The values move into the call
    // and the caller's elements are left empty.
    call->arguments.resize(count);
    bool complete = true;
    for (UINT i = 0; i < count; ++i) {
        VARIANT& moved = call->arguments[count - 1 - i];
        moved = arguments[i];
        VariantInit(&arguments[i]);
        if (V_VT(&moved) == VT_BSTR && V_BSTR(&moved) == nullptr) {
            complete = false;
        }
    }
    const std::wstring function = name != nullptr ? name : L"";
    const std::shared_ptr<Engine> engine = engine_;
    const bool hasName = name != nullptr;
    const bool finished = OnEngine([engine, call, function, hasName, complete] {
        IDispatch* dispatch = engine->site ? engine->site->ScriptDispatch() : nullptr;
        HRESULT outcome = S_OK;
        if (!hasName) {
            outcome = E_INVALIDARG;
        } else if (!complete) {
            outcome = E_OUTOFMEMORY;
        } else if (dispatch == nullptr) {
            outcome = E_UNEXPECTED;
        } else {
            DISPID id = DISPID_UNKNOWN;
            const auto known = engine->dispatchIds.find(function);
            if (known != engine->dispatchIds.end()) {
                id = known->second;
            } else {
                LPOLESTR names[] = {const_cast<LPOLESTR>(function.c_str())};
                outcome = dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
                if (SUCCEEDED(outcome)) {
                    engine->dispatchIds.emplace(function, id);
                }
            }
            if (SUCCEEDED(outcome)) {
                const UINT argumentCount = static_cast<UINT>(call->arguments.size());
                DISPPARAMS parameters = {argumentCount > 0 ? call->arguments.data() : nullptr, nullptr, argumentCount,
                                         0};
                outcome = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &parameters,
                                           call->result.Put(), nullptr, nullptr);
            }
        }
        if (FAILED(outcome)) {
            static_cast<void>(call->result.Put());
            call->errorText = BuildErrorText(outcome, function.c_str(), engine->site.Get());
            return;
        }
        call->invoked = true;
    });
    if (!finished) {
        return false;
    }
    if (!call->invoked) {
        errorText_ = call->errorText;
    }
    return call->invoked;
}

bool ScriptHost::CallString(const wchar_t* name, VARIANT* arguments, UINT count, std::wstring& text) {
    text.clear();
    const auto call = std::make_shared<Call>();
    if (!Invoke(name, arguments, count, call)) {
        return false;
    }
    return VariantText(call->result.Get(), text);
}

bool ScriptHost::CallInteger(const wchar_t* name, VARIANT* arguments, UINT count, int& value) {
    const auto call = std::make_shared<Call>();
    if (!Invoke(name, arguments, count, call)) {
        return false;
    }
    return ToInteger(call->result.Get(), value);
}

bool ScriptHost::CallIntegers(const wchar_t* name, VARIANT* arguments, UINT count, std::size_t limit,
                              std::vector<int>& values) {
    values.clear();
    const auto call = std::make_shared<Call>();
    if (!Invoke(name, arguments, count, call)) {
        return false;
    }
    const VARIANT& result = call->result.Get();
    if (V_VT(&result) != VT_DISPATCH) {
        int value = 0;
        if (!ToInteger(result, value)) {
            return false;
        }
        values.push_back(value);
        return true;
    }
    if (V_DISPATCH(&result) == nullptr) {
        return false;
    }
    struct Read {
        std::vector<int> values;
        bool read = false;
    };
    const auto read = std::make_shared<Read>();
    // The elements are read where the array lives, all in one go.
    const bool finished = OnEngine([call, read, limit] {
        IDispatch* array = V_DISPATCH(&call->result.Get());
        utils::UniqueVariant length;
        int size = 0;
        if (FAILED(ReadProperty(array, L"length", length.Put())) || !ToInteger(length.Get(), size) || size < 0) {
            return;
        }
        const std::size_t wanted = std::min(static_cast<std::size_t>(size), limit);
        for (std::size_t index = 0; index < wanted; ++index) {
            utils::UniqueVariant element;
            int value = 0;
            if (FAILED(ReadProperty(array, std::to_wstring(index).c_str(), element.Put())) ||
                V_VT(&element.Get()) == VT_DISPATCH || !ToInteger(element.Get(), value)) {
                return;
            }
            read->values.push_back(value);
        }
        read->read = true;
    });
    if (!finished || !read->read) {
        return false;
    }
    values = std::move(read->values);
    return true;
}

bool ScriptHost::CallBoolean(const wchar_t* name, VARIANT* arguments, UINT count, bool& value) {
    const auto call = std::make_shared<Call>();
    if (!Invoke(name, arguments, count, call)) {
        return false;
    }
    if (V_VT(&call->result.Get()) != VT_BOOL) {
        return false;
    }
    value = V_BOOL(&call->result.Get()) != VARIANT_FALSE;
    return true;
}

bool ScriptHost::CallObject(const wchar_t* name, VARIANT* arguments, UINT count, utils::ComPtr<IDispatch>& object,
                            bool* null) {
    object.Reset();
    if (null != nullptr) {
        *null = false;
    }
    const auto call = std::make_shared<Call>();
    if (!Invoke(name, arguments, count, call)) {
        return false;
    }
    const VARIANT& value = call->result.Get();
    if (null != nullptr && (V_VT(&value) == VT_NULL || V_VT(&value) == VT_EMPTY ||
                            (V_VT(&value) == VT_DISPATCH && V_DISPATCH(&value) == nullptr))) {
        *null = true;
        return true;
    }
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
    struct Read {
        utils::ComPtr<IDispatch> object;
        std::wstring name;
        utils::UniqueVariant value;
        HRESULT result = E_UNEXPECTED;
    };
    const auto read = std::make_shared<Read>();
    read->object.Assign(object);
    read->name = name;
    const bool finished = OnEngine([read] {
        VARIANT* slot = read->value.Put();
        read->result = ReadProperty(read->object.Get(), read->name.c_str(), slot);
        KeepObjectsOnTheEngine(*slot);
        // The object's last reference from here goes on its own thread.
        read->object.Reset();
    });
    if (!finished) {
        return E_ABORT;
    }
    if (SUCCEEDED(read->result)) {
        *value = read->value.Get();
        // The variant now belongs to the caller.
        VariantInit(const_cast<VARIANT*>(&read->value.Get()));
    }
    return read->result;
}

} // namespace script
