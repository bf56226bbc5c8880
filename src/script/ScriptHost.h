#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "utils/BoundedThread.h"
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
// engine's built-in objects. The host is used by one thread at a time; the
// engine itself lives on a thread of the host's own (utils::BoundedThread), which
// initialises COM for itself.
//
// Every Load and call ends within TimeLimit(). One that does not (a script
// that loops) fails, and the host has stopped for good: its engine is left to
// its thread and every later Load or call fails at once (Stopped()).
//
// The Call operations take the arguments in the order in which the script
// function receives them (the host reverses them for the engine), take them
// over and clear every element, whether the call succeeds or not.
class ScriptHost {
public:
    // The default of a few seconds: far longer than any well-made script needs.
    static constexpr DWORD kDefaultTimeLimitMs = 5000;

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
    // A result converted as CallInteger does gives one value; an array (an object
    // with a length) gives its first `limit` elements, each converted so. An
    // element that does not convert, or any other result, gives false and leaves
    // ErrorText alone.
    [[nodiscard]] bool CallIntegers(const wchar_t* name, VARIANT* arguments, UINT count, std::size_t limit,
                                    std::vector<int>& values);
    // Only a script object counts; any other type gives false and leaves ErrorText alone,
    // except null (or undefined) when `null` is given: then it is set, the object empty, and
    // the call succeeds. The object belongs to this host's engine: read it through
    // GetProperty and release it before the host is loaded again or closed.
    [[nodiscard]] bool CallObject(const wchar_t* name, VARIANT* arguments, UINT count, utils::ComPtr<IDispatch>& object,
                                  bool* null = nullptr);

    [[nodiscard]] bool CallString(const wchar_t* name, std::wstring& text) {
        return CallString(name, nullptr, 0, text);
    }
    [[nodiscard]] bool CallInteger(const wchar_t* name, int& value) { return CallInteger(name, nullptr, 0, value); }
    [[nodiscard]] bool CallBoolean(const wchar_t* name, bool& value) { return CallBoolean(name, nullptr, 0, value); }
    [[nodiscard]] bool CallObject(const wchar_t* name, utils::ComPtr<IDispatch>& object) {
        return CallObject(name, nullptr, 0, object);
    }

    // Reads a property of an object of this host's script into `value`
    // (initialised here). A missing property fails; one without a value
    // succeeds with VT_EMPTY. An object held by the property stays with the
    // engine: it comes back as VT_UNKNOWN with no object.
    [[nodiscard]] HRESULT GetProperty(IDispatch* object, const wchar_t* name, VARIANT* value);

    // What the last failed Load or call went wrong with; kept after successes.
    [[nodiscard]] const std::wstring& ErrorText() const { return errorText_; }

    // Whether a Load or call overran the time limit, which stops the host for good.
    [[nodiscard]] bool Stopped() const { return thread_.GaveUp(); }

    // The time limit of every Load and call, for the whole process.
    static void SetTimeLimit(DWORD milliseconds);
    [[nodiscard]] static DWORD TimeLimit();

private:
    struct Engine;
    struct Call;

    // Runs the global function on the engine's thread; the outcome is in `call`.
    [[nodiscard]] bool Invoke(const wchar_t* name, VARIANT* arguments, UINT count, const std::shared_ptr<Call>& call);
    // Runs work on the engine's thread within the time limit; false when it overran.
    [[nodiscard]] bool OnEngine(std::function<void()> work);

    // Declared before the thread, so that the engine outlives its thread's last work.
    std::shared_ptr<Engine> engine_;
    utils::BoundedThread thread_;
    std::wstring errorText_;
};

} // namespace script
