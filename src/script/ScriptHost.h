#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <string_view>
#include <unordered_map>

#include "utils/ComPtr.h"
#include "utils/UniqueHandle.h"

namespace script {

class ActiveScriptSite;

// Arguments for the Call operations. Each one owns what it holds (a text
// argument a BSTR) until a call takes it over.
[[nodiscard]] VARIANT IntegerArgument(int value);
[[nodiscard]] VARIANT TextArgument(std::wstring_view text);
[[nodiscard]] VARIANT BooleanArgument(bool value);

// A script value as text: empty and null give the empty text, booleans
// "true"/"false", anything else the standard variant conversion; false when
// that refuses it.
[[nodiscard]] bool VariantText(const VARIANT& value, std::wstring& text);

// One JScript engine running one script, sandboxed: the script sees only the
// engine's built-in objects. Every call is made on the thread that loaded it,
// and COM must already be initialised there.
//
// The Call operations take the arguments in the order in which the script
// function receives them (the host reverses them for the engine), take them
// over and clear every element, whether the call succeeds or not.
class ScriptHost {
public:
    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Replaces any previous engine by a fresh one running `text`; its global
    // code has run when this returns true.
    [[nodiscard]] bool Load(const std::wstring& text);
    // Closes and releases the engine; calls fail until the next Load.
    void Close();

    // Empty and null results give the empty text; anything else goes through
    // the standard variant conversion (booleans as "true"/"false").
    [[nodiscard]] bool CallString(const wchar_t* name, VARIANT* arguments, UINT count, std::wstring& text);
    // The result converted to an integer; an empty result is 0. A result that
    // does not convert gives false and leaves ErrorText alone.
    [[nodiscard]] bool CallInteger(const wchar_t* name, VARIANT* arguments, UINT count, int& value);
    // Only a boolean result counts; any other type gives false and leaves ErrorText alone.
    [[nodiscard]] bool CallBoolean(const wchar_t* name, VARIANT* arguments, UINT count, bool& value);
    // Only a script object counts; any other type gives false and leaves ErrorText alone.
    [[nodiscard]] bool CallObject(const wchar_t* name, VARIANT* arguments, UINT count,
                                  utils::ComPtr<IDispatch>& object);

    [[nodiscard]] bool CallString(const wchar_t* name, std::wstring& text) {
        return CallString(name, nullptr, 0, text);
    }
    [[nodiscard]] bool CallInteger(const wchar_t* name, int& value) { return CallInteger(name, nullptr, 0, value); }
    [[nodiscard]] bool CallBoolean(const wchar_t* name, bool& value) { return CallBoolean(name, nullptr, 0, value); }
    [[nodiscard]] bool CallObject(const wchar_t* name, utils::ComPtr<IDispatch>& object) {
        return CallObject(name, nullptr, 0, object);
    }

    // Reads a property of a script object into `value` (initialised here). A
    // missing property fails; one without a value succeeds with VT_EMPTY.
    [[nodiscard]] static HRESULT GetProperty(IDispatch* object, const wchar_t* name, VARIANT* value);

    // What the last failed Load or call went wrong with; kept after successes.
    [[nodiscard]] const std::wstring& ErrorText() const { return errorText_; }

private:
    // Calls the global function; on failure ErrorText is built and false returned.
    [[nodiscard]] bool Invoke(const wchar_t* name, VARIANT* arguments, UINT count, utils::UniqueVariant& result);
    void BuildErrorText(HRESULT result, const wchar_t* functionName);

    utils::ComPtr<ActiveScriptSite> site_;
    std::wstring errorText_;
    // Dispatch ids of the global functions called so far; they stay valid for
    // the life of the engine and save a name look-up on every call.
    std::unordered_map<std::wstring, DISPID> dispatchIds_;
};

// The engine's encodeURIComponent of `text` (UTF-8 percent-encoding), run in a
// host of its own.
[[nodiscard]] bool EncodeUriComponent(const std::wstring& text, std::wstring& encoded);

} // namespace script
