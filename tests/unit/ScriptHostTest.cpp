/*
 * Runs small JScript programs through a ScriptHost and checks the values, argument states and
 * error texts that come back. Fixture tests first load a script, which has to succeed, and then
 * call its functions by name. Where a failure must leave the error text alone, a call to an
 * undefined function first plants a known text, and later checks compare against that copy. The
 * time-limit test makes its own hosts instead, because it stops them for good and needs others
 * alive beside them.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "script/ScriptHost.h"
#include "support/ServiceFixtures.h"

using script::BooleanArgument;
using script::IntegerArgument;
using script::ScriptHost;
using script::TextArgument;
using utils::ComPtr;

namespace {

// The comparison is cut off at the end of the text, so a text shorter than the prefix compares
// unequal instead of throwing: "Sou" does not start with "Source: ". An empty prefix matches every
// text.
bool StartsWith(const std::wstring& text, const std::wstring& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// GoogleTest builds a new fixture object for each test, so neither script globals nor a last
// script error pass from one test to the next.
class ScriptHostTest : public testing::Test {
protected:
    // A fatal assertion leaves only the function it stands in. When the script does not load, the
    // error text is printed and the test body still goes on to its calls.
    void Load(const std::wstring& script) { ASSERT_TRUE(host.Load(script)) << host.ErrorText(); }

    // Gives the host an ErrorText to compare against, through a call that must fail.
    std::wstring MakeErrorText() {
        std::wstring ignored;
        EXPECT_FALSE(host.CallString(L"NoSuchFunction", ignored));
        EXPECT_FALSE(host.ErrorText().empty());
        // Returned by value, so the caller keeps this text even when a later failure changes the
        // one in the host.
        return host.ErrorText();
    }

    ScriptHost host;
};

TEST_F(ScriptHostTest, CallsDefinedFunctionAndNamesAMissingOne) {
    Load(L"function answer() { return 'forty-two'; }");
    std::wstring text;
    ASSERT_TRUE(host.CallString(L"answer", text));
    EXPECT_EQ(text, L"forty-two");

    // The variable still holds "forty-two" here, so the empty text afterwards shows that a failed
    // call clears its output.
    EXPECT_FALSE(host.CallString(L"Missing", text));
    EXPECT_TRUE(text.empty());
    const std::wstring& error = host.ErrorText();
    // Two endings are accepted after the header: nothing at all, or the code 0x80020006
    // (DISP_E_UNKNOWNNAME) followed by a message whose wording is left open.
    EXPECT_TRUE(StartsWith(error, L"Called function: Missing\n\n")) << error;
    // No script error came before, so the name-lookup failure follows directly.
    EXPECT_TRUE(error == L"Called function: Missing\n\n" ||
                StartsWith(error, L"Called function: Missing\n\n0x80020006: "))
        << error;
}

TEST_F(ScriptHostTest, ResultConversions) {
    Load(L"function nothing() {}\n"
         L"function nul() { return null; }\n"
         L"function twelve() { return '12'; }\n"
         L"function abc() { return 'abc'; }\n"
         L"function num() { return 42; }\n"
         L"function neg() { return -7; }\n"
         L"function yes() { return true; }\n"
         L"function no() { return false; }\n"
         L"function obj() { return { a: 1 }; }\n"
         L"function str() { return 'text'; }\n"
         L"function unprintable() { return { toString: function () { throw new Error('no text'); } }; }\n");
    // The functions called below do run, and only their results fail to convert. Such a failure is
    // reported by the return value alone, so this text has to survive each group of calls.
    const std::wstring before = MakeErrorText();

    // Starts with a value that no function returns, so a call that succeeded without writing its
    // output would be noticed.
    std::wstring text = L"stale";
    ASSERT_TRUE(host.CallString(L"nothing", text));
    EXPECT_EQ(text, L"");
    ASSERT_TRUE(host.CallString(L"nul", text));
    EXPECT_EQ(text, L"");
    ASSERT_TRUE(host.CallString(L"num", text));
    EXPECT_EQ(text, L"42");
    ASSERT_TRUE(host.CallString(L"yes", text));
    EXPECT_EQ(text, L"true");
    ASSERT_TRUE(host.CallString(L"no", text));
    EXPECT_EQ(text, L"false");
    ASSERT_TRUE(host.CallString(L"obj", text));
    EXPECT_EQ(text, L"[object Object]");
    // A value with no text is a failed call, not a crash.
    EXPECT_FALSE(host.CallString(L"unprintable", text));
    EXPECT_EQ(text, L"");

    int number = 99;
    ASSERT_TRUE(host.CallInteger(L"nothing", number));
    EXPECT_EQ(number, 0);
    ASSERT_TRUE(host.CallInteger(L"twelve", number));
    EXPECT_EQ(number, 12);
    ASSERT_TRUE(host.CallInteger(L"neg", number));
    EXPECT_EQ(number, -7);
    // Text converts only when it reads as a number: '12' gave 12 above, while 'abc' is a failed
    // call and not 0.
    EXPECT_FALSE(host.CallInteger(L"abc", number));
    EXPECT_EQ(host.ErrorText(), before);

    bool flag = false;
    ASSERT_TRUE(host.CallBoolean(L"yes", flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(host.CallBoolean(L"no", flag));
    EXPECT_FALSE(flag);
    // Script truthiness does not count here. 42, 'text' and an object would all pass an if in the
    // script, yet only a real boolean is accepted.
    for (const wchar_t* name : {L"nothing", L"num", L"str", L"obj"}) {
        EXPECT_FALSE(host.CallBoolean(name, flag)) << name;
    }
    EXPECT_EQ(host.ErrorText(), before);

    ComPtr<IDispatch> object;
    ASSERT_TRUE(host.CallObject(L"obj", object));
    EXPECT_TRUE(object);
    // The first round begins with the object from the call above still held, so the empty pointer
    // afterwards shows that a failure drops it. A script null is refused too, although typeof
    // calls it 'object'.
    for (const wchar_t* name : {L"nothing", L"nul", L"str", L"num", L"yes"}) {
        EXPECT_FALSE(host.CallObject(name, object)) << name;
        EXPECT_FALSE(object) << name;
    }
    EXPECT_EQ(host.ErrorText(), before);
}

TEST_F(ScriptHostTest, IntegerListsFromANumberOrAnArray) {
    Load(L"function one() { return 17; }\n"
         L"function text() { return '23'; }\n"
         L"function none() { return []; }\n"
         L"function three() { return [10, '17', 50.0]; }\n"
         L"function many() { var a = []; for (var i = 0; i < 100000; i++) { a.push(i); } return a; }\n"
         L"function likeArray() { return { length: 2, 0: 7, 1: 8 }; }\n"
         L"function huge() { return { length: 1000000000 }; }\n"
         L"function word() { return [10, 'abc']; }\n"
         L"function nested() { return [10, [17]]; }\n"
         L"function plain() { return { a: 1 }; }\n"
         L"function abc() { return 'abc'; }\n");
    const std::wstring before = MakeErrorText();
    // Each row gives the function, whether its result converts, and the list expected afterwards.
    // Conversion is all or nothing: [10, 'abc'] leaves an empty list, not {10}.
    const struct {
        const wchar_t* function;
        bool converts;
        std::vector<int> values;
    } cases[] = {
        {L"one", true, {17}},          {L"text", true, {23}},  {L"none", true, {}},   {L"three", true, {10, 17, 50}},
        {L"many", true, {0, 1, 2, 3}},                       // no more than the limit is read
        {L"likeArray", true, {7, 8}},  {L"huge", false, {}}, // a length with no elements behind it
        {L"word", false, {}},          {L"nested", false, {}}, {L"plain", false, {}}, {L"abc", false, {}},
    };
    for (const auto& c : cases) {
        std::vector<int> values = {99};
        // The 4 is the most elements to read: of the 100000 from "many" only 0 to 3 arrive, while
        // "three" has fewer and arrives whole. A single number or numeric text counts as a list of
        // one.
        EXPECT_EQ(host.CallIntegers(c.function, nullptr, 0, 4, values), c.converts) << c.function;
        EXPECT_EQ(values, c.values) << c.function;
    }
    EXPECT_EQ(host.ErrorText(), before);
    std::vector<int> values;
    EXPECT_FALSE(host.CallIntegers(L"Missing", nullptr, 0, 4, values));
    // Unlike a result that does not convert, a missing function does write an error text. It
    // differs from the earlier one at least in the function name.
    EXPECT_NE(host.ErrorText(), before);
}

TEST_F(ScriptHostTest, ArgumentsArriveInOrderWithTheirTypesAndAreCleared) {
    Load(
        L"function join(a, b, c) { return typeof a + ':' + a + '|' + typeof b + ':' + b + '|' + typeof c + ':' + c; }\n"
        L"function echo(s) { return s; }\n"
        L"function minus(a, b) { return a - b; }\n");
    // The array is in call order, first argument first. IDispatch::Invoke expects its arguments
    // last first, so passing the array on unchanged would swap "first" and true in the joined
    // text.
    VARIANT arguments[] = {TextArgument(L"first"), IntegerArgument(-2), BooleanArgument(true)};
    std::wstring text;
    ASSERT_TRUE(host.CallString(L"join", arguments, 3, text)) << host.ErrorText();
    EXPECT_EQ(text, L"string:first|number:-2|boolean:true");
    // The call takes the arguments over and clears them, the allocated text included, so a caller
    // neither frees them nor uses the array a second time.
    for (const VARIANT& argument : arguments) {
        EXPECT_EQ(V_VT(&argument), VT_EMPTY);
    }

    // Order matters for the numbers as well: 10 - 3, not 3 - 10.
    VARIANT numbers[] = {IntegerArgument(10), IntegerArgument(3)};
    int difference = 0;
    ASSERT_TRUE(host.CallInteger(L"minus", numbers, 2, difference));
    EXPECT_EQ(difference, 7);

    // Texts cross unchanged, whatever they contain.
    for (const std::wstring& sample :
         {std::wstring(), std::wstring(L"Привет, мир — é \"q\" \\ 'x'"), std::wstring(L"\xD83D\xDE00 line\r\nnext")}) {
        // Built anew for each sample, because the call empties it. The samples cover an empty
        // text, non-ASCII letters, quotes and a backslash, a surrogate pair and a line break.
        VARIANT one[] = {TextArgument(sample)};
        ASSERT_TRUE(host.CallString(L"echo", one, 1, text));
        EXPECT_EQ(text, sample);
    }

    // A failed call also takes the arguments over.
    VARIANT lost[] = {TextArgument(L"dropped"), IntegerArgument(1)};
    // The function does not exist, so no script code receives these arguments. They are cleared
    // all the same, which spares callers a separate clean-up path for failures.
    EXPECT_FALSE(host.CallString(L"Missing", lost, 2, text));
    EXPECT_EQ(V_VT(&lost[0]), VT_EMPTY);
    EXPECT_EQ(V_VT(&lost[1]), VT_EMPTY);
}

TEST_F(ScriptHostTest, SyntaxErrorIsFormattedWithLineColumnAndCode) {
    EXPECT_FALSE(host.Load(L"var fine = 1;\nvar broken = ;\n"));
    EXPECT_TRUE(StartsWith(host.ErrorText(), L"Source: Microsoft JScript compilation error\nError: 800A03EA\n"
                                             L"Description: Syntax error\nLine: 2 Column: 13\n\nCode:\n"
                                             L"var broken = ;\n\n"))
        << host.ErrorText();
}

TEST_F(ScriptHostTest, FailedLoadLeavesNothingCallable) {
    // The function is defined before the global code throws; it must still not be called.
    EXPECT_FALSE(host.Load(L"function defined() { return 1; }\nthrow new Error('start-up');\n"));
    EXPECT_TRUE(StartsWith(host.ErrorText(), L"Source: ")) << host.ErrorText();
    EXPECT_TRUE(Contains(host.ErrorText(), L"\nDescription: start-up\nLine: 2 Column: ")) << host.ErrorText();

    int value = 0;
    // The error text of the failed load has no "Called function" header. A later call adds one and
    // repeats the start-up error as its reason.
    EXPECT_FALSE(host.CallInteger(L"defined", value));
    EXPECT_TRUE(StartsWith(host.ErrorText(), L"Called function: defined\n\nSource: ")) << host.ErrorText();
    EXPECT_TRUE(Contains(host.ErrorText(), L"start-up")) << host.ErrorText();
}

TEST_F(ScriptHostTest, RuntimeErrorIsFormattedAndKeptForLaterFailures) {
    Load(L"function ok() { return 'ok'; }\n"
         L"function fail() {\n"
         L"    throw new Error('boom');\n"
         L"}\n"
         L"function undefinedName() {\n"
         L"  return missingVariable + 1;\n"
         L"}\n");
    // Wine's engine gives no source line for run-time errors; Windows' does.
    const auto codeIs = [](const std::wstring& error, const std::wstring& line) {
        // Either form is accepted. Without a source line the section holds an empty line before
        // its closing blank line, which makes three line feeds after "Code:".
        return Contains(error, L"\n\nCode:\n\n\n") || Contains(error, L"\n\nCode:\n" + line + L"\n\n");
    };

    std::wstring text;
    EXPECT_FALSE(host.CallString(L"fail", text));
    const std::wstring first = host.ErrorText();
    EXPECT_TRUE(StartsWith(first, L"Called function: fail\n\nSource: ")) << first;
    EXPECT_TRUE(Contains(first, L"\nDescription: boom\nLine: 3 Column: 4\n\nCode:\n")) << first;
    EXPECT_TRUE(codeIs(first, L"    throw new Error('boom');")) << first;

    int number = 0;
    EXPECT_FALSE(host.CallInteger(L"undefinedName", number));
    const std::wstring second = host.ErrorText();
    EXPECT_TRUE(StartsWith(second, L"Called function: undefinedName\n\nSource: Microsoft JScript runtime error\n"
                                   L"Error: 800A1391\nDescription: 'missingVariable' is undefined\nLine: 6 Column: "))
        << second;
    EXPECT_TRUE(codeIs(second, L"  return missingVariable + 1;")) << second;

    // The engine still works, and a failure that is no script error carries the
    // last script error of this engine along.
    ASSERT_TRUE(host.CallString(L"ok", text));
    EXPECT_EQ(text, L"ok");
    EXPECT_FALSE(host.CallString(L"Missing", text));
    // The name lookup raises no script error, so the text after the header is that of
    // undefinedName, the latest one, and not 'boom'. The successful call in between did not erase
    // it.
    EXPECT_TRUE(StartsWith(host.ErrorText(), L"Called function: Missing\n\nSource: Microsoft JScript runtime error\n"))
        << host.ErrorText();
    EXPECT_TRUE(Contains(host.ErrorText(), L"'missingVariable' is undefined")) << host.ErrorText();
}

TEST_F(ScriptHostTest, PropertiesOfReturnedObject) {
    Load(L"function reply() { return { translation: 'Hallo', sourceLang: 17, romanization: undefined, nested: {}, "
         L"empty: null }; }");
    ComPtr<IDispatch> object;
    ASSERT_TRUE(host.CallObject(L"reply", object)) << host.ErrorText();

    // Not initialised, so GetProperty has to treat it as pure output and must not clear what it
    // finds there. The caller clears it before reuse whenever it holds something that needs
    // releasing, such as a BSTR.
    VARIANT value;
    ASSERT_EQ(host.GetProperty(object.Get(), L"translation", &value), S_OK);
    ASSERT_EQ(V_VT(&value), VT_BSTR);
    EXPECT_STREQ(V_BSTR(&value), L"Hallo");
    VariantClear(&value);

    // Present with another type: the caller sees the type and decides.
    ASSERT_EQ(host.GetProperty(object.Get(), L"sourceLang", &value), S_OK);
    ASSERT_EQ(V_VT(&value), VT_I4);
    EXPECT_EQ(V_I4(&value), 17);
    // An object stays with the engine: only its kind comes back.
    ASSERT_EQ(host.GetProperty(object.Get(), L"nested", &value), S_OK);
    EXPECT_EQ(V_VT(&value), VT_UNKNOWN);
    // The type tells the caller that an object was there, but the pointer is null, so there is
    // nothing to call or release.
    EXPECT_EQ(V_UNKNOWN(&value), nullptr);
    VariantClear(&value);
    ASSERT_EQ(host.GetProperty(object.Get(), L"empty", &value), S_OK);
    // A script null and an undefined value stay distinct: null arrives as VT_NULL, undefined as
    // VT_EMPTY.
    EXPECT_EQ(V_VT(&value), VT_NULL);

    // Present without a value reads as empty; absent fails at the name lookup.
    ASSERT_EQ(host.GetProperty(object.Get(), L"romanization", &value), S_OK);
    EXPECT_EQ(V_VT(&value), VT_EMPTY);
    // An absent property leaves the same VT_EMPTY as an undefined one, so only the return code
    // tells the two apart.
    EXPECT_TRUE(FAILED(host.GetProperty(object.Get(), L"translationLang", &value)));
    EXPECT_EQ(V_VT(&value), VT_EMPTY);

    EXPECT_EQ(host.GetProperty(object.Get(), L"translation", nullptr), E_POINTER);
    EXPECT_EQ(host.GetProperty(nullptr, L"translation", &value), E_INVALIDARG);
}

TEST_F(ScriptHostTest, GlobalsLiveBetweenCallsButNotAcrossLoads) {
    // Global code runs during the load, and function declarations take effect before it, so
    // compute can be called above its own definition. The count starts at 40 and the two calls
    // make it 41 and 42.
    Load(L"var count = compute();\n"
         L"function compute() { return 40; }\n"
         L"function next() { count += 1; return count; }\n");
    int value = 0;
    ASSERT_TRUE(host.CallInteger(L"next", value));
    EXPECT_EQ(value, 41);
    ASSERT_TRUE(host.CallInteger(L"next", value));
    EXPECT_EQ(value, 42);

    // In JScript, typeof on an unknown name gives 'undefined' instead of throwing, so the new
    // script can ask about the old globals without failing.
    Load(L"function probe() { return typeof count + ',' + typeof next; }");
    std::wstring text;
    ASSERT_TRUE(host.CallString(L"probe", text));
    EXPECT_EQ(text, L"undefined,undefined");
    EXPECT_FALSE(host.CallInteger(L"next", value));
    EXPECT_TRUE(StartsWith(host.ErrorText(), L"Called function: next\n\n")) << host.ErrorText();

    // A host reloaded after a failed load works again.
    EXPECT_FALSE(host.Load(L"function ("));
    Load(L"function again() { return 'yes'; }");
    ASSERT_TRUE(host.CallString(L"again", text));
    EXPECT_EQ(text, L"yes");
}

TEST_F(ScriptHostTest, JsonIsAvailable) {
    Load(L"function pick(s) { var o = JSON.parse(s); return o.items[1].name; }\n"
         L"function dump() { return JSON.stringify({ a: 'x\"y', b: [1, true, null], c: { d: 2.5 } }); }\n");
    VARIANT arguments[] = {TextArgument(L"{\"items\":[{\"name\":\"one\"},{\"name\":\"два\"}]}")};
    std::wstring text;
    ASSERT_TRUE(host.CallString(L"pick", arguments, 1, text)) << host.ErrorText();
    EXPECT_EQ(text, L"два");
    // The expected text has no spaces, keeps the keys in the order they were written, and escapes
    // the quote inside x"y.
    ASSERT_TRUE(host.CallString(L"dump", text)) << host.ErrorText();
    EXPECT_EQ(text, L"{\"a\":\"x\\\"y\",\"b\":[1,true,null],\"c\":{\"d\":2.5}}");
}

TEST_F(ScriptHostTest, ScriptsCannotReachComObjects) {
    Load(L"function fso() { return new ActiveXObject('Scripting.FileSystemObject'); }\n"
         L"function shell() {\n"
         L"  var s = new ActiveXObject('WScript.Shell');\n"
         L"  return s.ExpandEnvironmentStrings('%PATH%');\n"
         L"}\n"
         L"function bind() { return GetObject('', 'Scripting.FileSystemObject'); }\n"
         L"function caught() {\n"
         L"  try { new ActiveXObject('Scripting.FileSystemObject'); } catch (e) { return 'refused'; }\n"
         L"  return 'created';\n"
         L"}\n"
         L"function ok() { return Math.max(2, 3) + ':' + [1, 2].join('-'); }\n");
    struct Case {
        const wchar_t* name;
        // Selects the call that fits what the script would return if it got through: an object for
        // fso and bind, text for shell. A refusal can then not be confused with a result of the
        // wrong type.
        bool asObject;
    };
    for (const Case& blocked : {Case{L"fso", true}, Case{L"shell", false}, Case{L"bind", true}}) {
        std::wstring text;
        ComPtr<IDispatch> object;
        const bool called =
            blocked.asObject ? host.CallObject(blocked.name, object) : host.CallString(blocked.name, text);
        EXPECT_FALSE(called) << blocked.name;
        EXPECT_FALSE(object) << blocked.name;
        // "Source: " right after the header means that the script itself raised an error. A
        // conversion failure would have left the previous text in place.
        EXPECT_TRUE(StartsWith(host.ErrorText(), std::wstring(L"Called function: ") + blocked.name + L"\n\nSource: "))
            << host.ErrorText();

        std::wstring still;
        // Run after each refusal to show that the engine is still usable. Math.max(2, 3) gives 3
        // and the join gives 1-2.
        ASSERT_TRUE(host.CallString(L"ok", still)) << host.ErrorText();
        EXPECT_EQ(still, L"3:1-2");
    }
    std::wstring text;
    // The refusal is an ordinary script exception, so a script can catch it and go on. The answer
    // 'created' would mean that the object had been made.
    ASSERT_TRUE(host.CallString(L"caught", text));
    EXPECT_EQ(text, L"refused");
}

} // namespace

TEST(ScriptHostTimeLimit, AScriptThatNeverEndsStopsItsHostAndNoOther) {
    // Declared ahead of the hosts and alive until the test ends. The error text checked below
    // quotes the same 400 ms.
    const testing_support::ScriptTimeLimit limit(400);
    const struct {
        const char* label;
        std::wstring script;
        // False where the endless loop is in the global code: there the load itself has to fail,
        // and no function is called.
        bool loads;
    } cases[] = {
        {"global code", L"while (true) {}", false},
        {"a function", L"function spin() { while (true) {} } function ok() { return 1; }", true},
        {"a slow one", L"function spin() { var t = new Date().getTime() + 2000; while (new Date().getTime() < t) {} }",
         true},
    };
    // Loaded before any host is stopped and kept through all the cases, so each stop is checked
    // against an engine that was already running.
    ScriptHost other;
    ASSERT_TRUE(other.Load(L"function ok() { return 'still here'; }"));
    for (const auto& c : cases) {
        ScriptHost host;
        const ULONGLONG start = GetTickCount64();
        bool failed = !host.Load(c.script);
        if (c.loads) {
            ASSERT_FALSE(failed) << c.label;
            int ignored = 0;
            failed = !host.CallInteger(L"spin", ignored);
        }
        EXPECT_TRUE(failed) << c.label;
        // The slow function would end by itself after 2000 ms, and its missing result would
        // convert to 0 as a success. Failing earlier than that shows it was cut off, not waited
        // for.
        EXPECT_LT(GetTickCount64() - start, 2000u) << c.label;
        EXPECT_TRUE(host.Stopped()) << c.label;
        EXPECT_TRUE(Contains(host.ErrorText(), L"did not finish within 400 ms")) << host.ErrorText();

        // The host stays stopped, and says so at once; a new script cannot bring it back.
        const ULONGLONG again = GetTickCount64();
        int value = 0;
        // The second script does define ok, so there the call fails because the host is stopped
        // and not because the name is missing.
        EXPECT_FALSE(host.CallInteger(L"ok", value)) << c.label;
        EXPECT_FALSE(host.Load(L"function ok() { return 1; }")) << c.label;
        // Well under the 400 ms limit, so a stopped host has to refuse without starting another
        // timed run.
        EXPECT_LT(GetTickCount64() - again, 100u) << c.label;

        // Another engine goes on working, and so does a fresh host.
        std::wstring text;
        ASSERT_TRUE(other.CallString(L"ok", text)) << c.label;
        EXPECT_EQ(text, L"still here");
        // Being stopped belongs to one host object, so the way to go on after a time-out is to
        // create a new one.
        ScriptHost fresh;
        ASSERT_TRUE(fresh.Load(L"function ok() { return 7; }")) << c.label;
        ASSERT_TRUE(fresh.CallInteger(L"ok", value)) << c.label;
        EXPECT_EQ(value, 7);
    }
}
