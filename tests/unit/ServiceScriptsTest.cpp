// The shipped service scripts (Services/Core.js and every Services/<name>/Service.js), run by the program's own
// service classes against a local server that answers like the real services.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "json/TextFile.h"
#include "languages/Languages.h"
#include "script/ScriptHost.h"
#include "services/AudioHandOff.h"
#include "services/ITranslateService.h"
#include "services/NetworkProbe.h"
#include "services/ServicesFactory.h"
#include "services/TranslateServiceScript.h"
#include "settings/Settings.h"
#include "support/FakeHttpServer.h"
#include "support/ServiceFixtures.h"
#include "support/TempFolder.h"
#include "utils/TextConversion.h"

using script::IntegerArgument;
using script::ScriptHost;
using script::TextArgument;
using services::ITranslateService;
using services::ServicesFactory;
using services::TranslateData;
using services::TranslateServiceScript;
using testing_support::FakeHttpServer;
using testing_support::FakeReply;
using testing_support::RecordedRequest;
using testing_support::TempFolder;

namespace {

// The sides of the square images an .ico file holds, read from its directory.
std::set<int> IconFileImageSides(const std::wstring& path) {
    // Opened in binary mode, since text mode on Windows would alter line-end bytes and stop at a
    // 0x1A byte. A file that is missing or shorter than its six-byte head gives an empty set,
    // which fails the caller's comparison instead of raising an error here.
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    unsigned char head[6]{};
    std::set<int> sides;
    if (!file.read(reinterpret_cast<char*>(head), sizeof(head))) {
        return sides;
    }
    // The number of images is a little-endian 16-bit value in bytes 4 and 5 of the head: bytes 3
    // and 0 give 3 | (0 << 8) = 3. The loop below reads that many 16-byte directory entries and
    // stops early at a truncated one, keeping what it has found so far.
    const int count = head[4] | (head[5] << 8);
    for (int i = 0; i < count; ++i) {
        unsigned char entry[16]{};
        if (!file.read(reinterpret_cast<char*>(entry), sizeof(entry))) {
            break;
        }
        // A 0 in the directory stands for 256.
        if (entry[0] == entry[1]) {
            // Bytes 0 and 1 of an entry are width and height, so only square images get here. A
            // set drops duplicates, such as the same size stored at two colour depths.
            sides.insert(entry[0] == 0 ? 256 : entry[0]);
        }
    }
    return sides;
}

// Language numbers as the program counts them. Languages needed only now and then appear in the
// tests as bare numbers, among them 10 Catalan, 11 and 12 the two Chinese scripts, 21 French, 41
// Norwegian and 46 Russian. A source of 0 asks for detection.
constexpr int kAuto = languages::kLanguageAuto;
constexpr int kEnglish = 17;
constexpr int kGerman = 23;
constexpr int kItalian = 31;
constexpr int kJapanese = 33;
constexpr int kSpanish = 50;

// What every shipped service must look like once loaded and resolved.
struct ShippedService {
    // The folder below Services and also the name the loaded service must report; the two are
    // compared with each other.
    const wchar_t* folder;
    int id;
    const wchar_t* host;
    // The exact set of capabilities, borrowed ones included. Bits that are not listed here must be
    // reported as absent, so a capability gained by accident fails as well as a lost one.
    uint32_t capabilities;
    // A service that is not visible takes part in the full start but is refused by
    // StartOneService.
    bool visible;
};

// Short names for the capability bits, so that a row of the table below can join them with | and
// the tests can go through them one at a time.
constexpr uint32_t kT = services::CapabilityTranslate;
constexpr uint32_t kD = services::CapabilityDetectLanguage;
constexpr uint32_t kP = services::CapabilityPlayText;
constexpr uint32_t kR = services::CapabilityRomanization;
constexpr uint32_t kO = services::CapabilityRecognizeText;

// One row for each folder the registry must find. The number of loaded services is compared with
// the number of rows, so adding a service folder means adding a row here. The server fixture also
// builds its copy of the Services folder from these rows.
const ShippedService kShipped[] = {
    {L"Google Translate", 1, L"https://translate.googleapis.com", kT | kD | kP | kR, true},
    // Listening is delegated to Speech (local).
    {L"Apertium (local)", 5, L"127.0.0.1:2737", kT | kD | kP, true},
    {L"Apertium", 12, L"https://apertium.org", kT | kD, true},
    {L"LibreTranslate", 13, L"https://libretranslate.com", kT | kD, true},
    // Detection is delegated to Google Translate.
    {L"MyMemory", 9, L"https://api.mymemory.translated.net", kT | kD, true},
    {L"Lingva", 7, L"https://lingva.ml", kT | kD | kR, true},
    {L"Wikipedia", 10, L"https://en.wikipedia.org", kT | kD, false},
    // Detection is delegated to Apertium (local).
    {L"Speech (local)", 14, L"127.0.0.1:2737", kD | kP, false},
    {L"Text recognition (local)", 15, L"127.0.0.1:2737", kO, false},
};

// The Services folder of the source tree, which the build names.
std::wstring ShippedServicesFolder() {
    // The macro is a path set by the build. It counts only if Core.js is really in it; otherwise
    // the result is empty and the callers fail with a clear message rather than with many
    // unreadable files.
    const std::wstring folder = LINGUARIST_SHIPPED_SERVICES;
    return utils::FileExists(folder + L"\\Core.js") ? folder : std::wstring();
}

// The checks are EXPECT and not ASSERT, because a fatal assertion can only stand in a function
// that returns void. After a failure the text comes back as it is and the caller carries on.
std::wstring ReadShipped(const std::wstring& relative) {
    const std::wstring root = ShippedServicesFolder();
    std::wstring text;
    EXPECT_FALSE(root.empty()) << "Services folder of the source tree not found";
    EXPECT_TRUE(json::ReadTextFile(root + L"\\" + relative, text)) << relative;
    return text;
}

// Expected values are often written as UTF-8 bytes while the program works with wide text. The
// length is passed along with the data, so the conversion does not depend on a terminating zero.
std::wstring Widen(const std::string& utf8) {
    std::wstring text;
    EXPECT_TRUE(utils::Utf8ToWide(utf8.data(), utf8.size(), text));
    return text;
}

// The content type is the only header set here. Tests for error pages pass text/html, the others
// leave the JSON default.
FakeReply Reply(int status, std::string body, std::string contentType = "application/json; charset=utf-8") {
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers = {{"Content-Type", contentType}};
    return reply;
}

FakeReply Json(std::string body) {
    return Reply(200, std::move(body));
}

// ---------------------------------------------------------------------------
// Core.js on its own: the helpers every service builds on.

class CoreScriptTest : public testing::Test {
protected:
    // The accessors are appended to the text of Core.js so that both load as one script and share
    // its global variables. A fatal failure in SetUp makes the framework skip the test body, so no
    // test runs on a host that has not loaded.
    void SetUp() override {
        // A few accessors for the tables, which are variables, not functions.
        const std::wstring script = ReadShipped(L"Core.js") + L"\nfunction T_Name(n) { return Core_LanguageNames[n]; }"
                                                              L"\nfunction T_Iso1(n) { return Core_Iso6391[n]; }"
                                                              L"\nfunction T_Iso3(n) { return Core_Iso6393[n]; }\n";
        ASSERT_TRUE(host.Load(script)) << host.ErrorText();
    }

    // Calls a function of one argument and returns its text. A failed call is recorded together
    // with the script's error and gives an empty string, so a case that expects an empty result
    // still fails when the call does.
    std::wstring Call(const wchar_t* function, const std::wstring& argument) {
        VARIANT arguments[] = {TextArgument(argument)};
        std::wstring result;
        EXPECT_TRUE(host.CallString(function, arguments, 1, result)) << host.ErrorText();
        return result;
    }

    // The same for functions that take a number. The argument's type picks the overload, so a
    // language number reaches the script as a number and can index its tables.
    std::wstring Call(const wchar_t* function, int argument) {
        VARIANT arguments[] = {IntegerArgument(argument)};
        std::wstring result;
        EXPECT_TRUE(host.CallString(function, arguments, 1, result)) << host.ErrorText();
        return result;
    }

    // The framework builds a new fixture object for each test, so whatever one test loads into the
    // host is gone before the next one starts.
    ScriptHost host;
};

// The scripts and the program each keep a language table of their own, and a language is passed
// between them as a bare number. An entry inserted or moved on one side only would translate into
// the wrong language without an error, so the names are compared number by number.
TEST_F(CoreScriptTest, LanguageTablesFollowTheProgramsNumbering) {
    std::wstring version;
    ASSERT_TRUE(host.CallString(L"Core_GetVersion", version));
    EXPECT_FALSE(version.empty());

    std::vector<std::wstring> iso1;
    std::vector<std::wstring> iso3;
    for (int n = 0; n < languages::kLanguageCount; ++n) {
        EXPECT_EQ(Call(L"T_Name", n), languages::LanguageName(n)) << n;
        // Entries such as automatic detection have a name but no code, so they are left out of
        // both code lists.
        if (!languages::IsRealLanguage(n)) {
            continue;
        }
        iso1.push_back(Call(L"T_Iso1", n));
        iso3.push_back(Call(L"T_Iso3", n));
        EXPECT_EQ(iso1.back().size(), 2u) << n;
        EXPECT_EQ(iso3.back().size(), 3u) << n;
    }
    // Only the two Chinese scripts share a code.
    for (size_t i = 0; i < iso1.size(); ++i) {
        for (size_t j = i + 1; j < iso1.size(); ++j) {
            // An index into the lists is two less than the language number, because numbers 0 and
            // 1 were skipped above. The one allowed pair is i = 9 and j = 10, languages 11 and 12.
            // A change to which numbers count as real languages has to be followed here.
            const bool chinese = i + 2 == 11 && j + 2 == 12;
            // The comparison works in both directions: the Chinese pair must share its code, and
            // every other pair must differ. A code pasted twice would make it unclear which
            // language a detection reply means.
            EXPECT_EQ(iso1[i] == iso1[j], chinese) << iso1[i] << " at " << i + 2 << " and " << j + 2;
            EXPECT_EQ(iso3[i] == iso3[j], chinese) << iso3[i] << " at " << i + 2 << " and " << j + 2;
        }
    }
    // Fixed points for the code tables. Length and uniqueness would still hold if a table were
    // shifted by one place; these values would not.
    EXPECT_EQ(Call(L"T_Iso1", kEnglish), L"en");
    EXPECT_EQ(Call(L"T_Iso3", kEnglish), L"eng");
    EXPECT_EQ(Call(L"T_Iso1", 46), L"ru");
    EXPECT_EQ(Call(L"T_Iso3", 59), L"yid");
}

// The space must become %20 and not a plus sign, and the marks ! * ' ( ) are encoded as well. A
// character outside the basic plane is two UTF-16 units, D83D and DE00 for the first emoji, which
// have to be joined before encoding: the result is the four bytes F0 9F 98 80, not two encoded
// halves.
TEST_F(CoreScriptTest, PercentEncodingIsUtf8OfEveryCharacterButTheUnreserved) {
    const struct {
        std::wstring text;
        std::wstring encoded;
    } cases[] = {
        {L"", L""},
        {L"AZaz09-._~", L"AZaz09-._~"},
        {L" !*'()", L"%20%21%2A%27%28%29"},
        {L"a&b=c/d?e#f+g%h|i", L"a%26b%3Dc%2Fd%3Fe%23f%2Bg%25h%7Ci"},
        {L"line\r\nbreak\ttab", L"line%0D%0Abreak%09tab"},
        {L"\u00E9\u00DF", L"%C3%A9%C3%9F"},
        {L"\u4E2D\u6587", L"%E4%B8%AD%E6%96%87"},
        {L"\U0001F600", L"%F0%9F%98%80"},
        {L"a\U0001F44D\U0001F3FDb", L"a%F0%9F%91%8D%F0%9F%8F%BDb"},
        // A surrogate without its partner stands for U+FFFD instead of failing.
        {std::wstring(1, wchar_t(0xD83D)), L"%EF%BF%BD"},
        {std::wstring(1, wchar_t(0xDE00)) + L"x", L"%EF%BF%BDx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(L"Core_EncodeUri", c.text), c.encoded) << c.encoded;
    }
    // The path variant differs from the plain encoding for a segment of two dots, which a path
    // would read as a step to the parent folder: both dots become %2E. A dot between other
    // characters stays as it is.
    EXPECT_EQ(Call(L"Core_EncodePathSegment", L".."), L"%2E%2E");
    EXPECT_EQ(Call(L"Core_EncodePathSegment", L"a.b"), L"a.b");
}

// Tags and comments vanish, but a line break tag leaves a space so that the words around it do not
// run together. Numeric references may be decimal or hexadecimal; zero, a surrogate and a value
// above 10FFFF each give U+FFFD. An unknown name, or one without its semicolon, is left as
// written.
TEST_F(CoreScriptTest, HtmlToPlainText) {
    const struct {
        std::wstring html;
        std::wstring text;
    } cases[] = {
        {L"The <span class=\"searchmatch\">cat</span> sat", L"The cat sat"},
        {L"&quot;Tom&quot; &amp; &#39;Jerry&#039; &lt;b&gt;", L"\"Tom\" & 'Jerry' <b>"},
        // One pass: an escaped entity stays an entity.
        {L"&amp;lt;", L"&lt;"},
        {L"&#x1F600; &#128512;", L"\U0001F600 \U0001F600"},
        {L"&#0; &#xD800; &#x110000;", L"\uFFFD \uFFFD \uFFFD"},
        {L"&unknown; &amp", L"&unknown; &amp"},
        {L"a<br/>b<!-- note -->c", L"a bc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(L"Core_StripTags", c.html), c.text) << c.html;
    }
}

TEST_F(CoreScriptTest, LanguageCodesWithoutAServiceTable) {
    // Core.js alone has no service table: nothing is supported and there is no automatic code.
    bool value = true;
    VARIANT english[] = {IntegerArgument(kEnglish)};
    // The variable starts as true, so the false checked next must have been written by the call.
    ASSERT_TRUE(host.CallBoolean(L"Core_IsLanguageSupported", english, 1, value));
    EXPECT_FALSE(value);
    ASSERT_TRUE(host.CallBoolean(L"Core_UseAutoDetectCode", value));
    EXPECT_FALSE(value);
    // A language without a code is an error, not an empty code.
    VARIANT arguments[] = {IntegerArgument(kEnglish)};
    std::wstring code;
    EXPECT_FALSE(host.CallString(L"Core_CodeFromLanguage", arguments, 1, code));
}

TEST_F(CoreScriptTest, CutAtWord) {
    const std::wstring script = L"function Cut(text, limit) { return Core_CutAtWord(text, limit); }";
    ASSERT_TRUE(host.Load(ReadShipped(L"Core.js") + L"\n" + script)) << host.ErrorText();
    // The limit counts UTF-16 units. With 8, "one two three" is cut behind the second space, and
    // that space is dropped too. With 7 the cut falls exactly at the end of "two", so the word
    // stays whole. A text without a space is cut hard at the limit. In the last case 3 would keep
    // the first half of the emoji, so only two units remain.
    const struct {
        std::wstring text;
        int limit;
        std::wstring cut;
    } cases[] = {
        {L"short", 10, L"short"},
        {L"one two three", 8, L"one two"},
        {L"one two three", 7, L"one two"},
        {L"abcdefghij", 5, L"abcde"},
        // Never half a surrogate pair.
        {L"ab\U0001F600cd", 3, L"ab"},
    };
    for (const auto& c : cases) {
        VARIANT arguments[] = {TextArgument(c.text), IntegerArgument(c.limit)};
        std::wstring cut;
        ASSERT_TRUE(host.CallString(L"Cut", arguments, 2, cut)) << host.ErrorText();
        EXPECT_EQ(cut, c.cut) << c.text << " / " << c.limit;
    }
}

TEST_F(CoreScriptTest, DefinedFunctionsGiveWayToTheScriptsOwnDeclarations) {
    // Declarations before and after the call both win over the shared function, as an override appended to a
    // Service.js must; a name the script does not declare gets the shared one, callable by name like a declaration.
    const std::wstring script = L"function Before() { return \"own before\"; }\n"
                                L"Core_DefineFunctions({ Before: function () { return \"shared\"; },\n"
                                L"    After: function () { return \"shared\"; },\n"
                                L"    Only: function (text) { return \"shared \" + text; } });\n"
                                L"function After() { return \"own after\"; }\n";
    // JavaScript sets up all function declarations before it runs the first statement. After
    // therefore exists already when Core_DefineFunctions is called, although it stands below the
    // call, and can be left alone just like Before.
    ASSERT_TRUE(host.Load(ReadShipped(L"Core.js") + L"\n" + script)) << host.ErrorText();
    // Before and After take no parameter; the extra argument is simply ignored by the script, so
    // the one-argument helper serves for them too.
    EXPECT_EQ(Call(L"Before", L"x"), L"own before");
    EXPECT_EQ(Call(L"After", L"x"), L"own after");
    EXPECT_EQ(Call(L"Only", L"x"), L"shared x");
    // A name that neither the script nor the shared set defines must make the call fail instead of
    // giving an empty text.
    std::wstring none;
    EXPECT_FALSE(host.CallString(L"Missing", none));
}

// ---------------------------------------------------------------------------
// The shipped folder as the program loads it.

TEST(ShippedServicesTest, RegistryLoadsEveryServiceWithItsDescription) {
    const std::wstring folder = ShippedServicesFolder();
    ASSERT_FALSE(folder.empty());
    ServicesFactory factory;
    factory.SetServicesFolder(folder);
    ASSERT_TRUE(factory.StartServices()) << factory.InitializationError();

    // Checked before the loop, as a folder that loads without having a row in the table would
    // otherwise go unnoticed: the loop only looks up the ids it expects.
    ASSERT_EQ(factory.Services().size(), std::size(kShipped));
    for (const ShippedService& expected : kShipped) {
        SCOPED_TRACE(expected.folder);
        ITranslateService* service = factory.FindService(expected.id);
        ASSERT_NE(service, nullptr);
        // The spell checker finds the folder of service 1 by its name; every service keeps the two equal.
        EXPECT_EQ(service->GetName(), expected.folder);
        EXPECT_EQ(service->GetHost(), expected.host);
        EXPECT_FALSE(service->GetVersion().empty());
        EXPECT_FALSE(service->GetInfo().empty());
        EXPECT_EQ(service->IsVisible(), expected.visible);
        EXPECT_NE(service->GetIcon(), nullptr);
        // Drawn for 100%, 150% and 200%: a size the file lacks would be the small image stretched.
        const std::set<int> sides = IconFileImageSides(folder + L"\\" + expected.folder + L"\\Service.ico");
        EXPECT_EQ(sides, (std::set<int>{16, 24, 32}));
        // Goes through the bits one by one and compares presence as well as absence. For MyMemory,
        // translation and detection must be reported and the other three must not.
        for (uint32_t bit : {kT, kD, kP, kR, kO}) {
            EXPECT_EQ(service->HasCapability(bit), (expected.capabilities & bit) != 0) << "capability " << bit;
        }
        // Loads the service a second time into an object outside the registry's list. The name can
        // be used as the folder because the two were found equal above, and the same script must
        // give the same id.
        TranslateServiceScript again;
        EXPECT_TRUE(factory.LoadServiceFromFolder(again, service->GetName()));
        EXPECT_EQ(again.GetId(), expected.id);
    }

    // The borrowed capabilities: MyMemory's detection from Google Translate, the local Apertium's listening from
    // the local speech, whose detection comes from the local Apertium.
    const struct {
        // The service that borrows, the bit it borrows and the id of the service that lends it.
        int id;
        uint32_t bit;
        int from;
    } borrowed[] = {{9, kD, 1}, {5, kP, 14}, {14, kD, 5}};
    // Checks every service against three bits, not only the borrowing ones. Where no row of the
    // list matches, from stays 0 and the delegate must be null, so a service with a capability of
    // its own, or without it, may not point to another. For service 9 and detection the row gives
    // 1, so its delegate must be Google Translate.
    for (const ShippedService& s : kShipped) {
        for (uint32_t bit : {kT, kD, kP}) {
            int from = 0;
            for (const auto& b : borrowed) {
                if (b.id == s.id && b.bit == bit) {
                    from = b.from;
                }
            }
            EXPECT_EQ(factory.FindService(s.id)->GetDelegate(bit), from != 0 ? factory.FindService(from) : nullptr)
                << s.id << " " << bit;
        }
    }

    // The default order of the settings puts the shipped services in a sensible order; the ones it leaves out
    // (the local speech and text recognition, web search) follow in folder order.
    factory.ApplyServicesOrder(settings::Settings().servicesOrder);
    // The order is read back as ids. The first six come from the settings; the remaining three
    // follow by folder name, Speech, Text recognition and Wikipedia, which gives 14, 15, 10.
    std::vector<int> ids;
    for (ITranslateService* service : factory.Services()) {
        ids.push_back(service->GetId());
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 5, 12, 13, 9, 7, 14, 15, 10}));
    EXPECT_TRUE(factory.SelectService(1));
    EXPECT_EQ(factory.CurrentService(), factory.FindService(1));
    // Web search is never the current service.
    EXPECT_FALSE(factory.SelectService(10));
    // A refused selection must leave the current service as it was, not clear it.
    EXPECT_EQ(factory.CurrentService(), factory.FindService(1));

    // Language support as the language lists show it.
    const ITranslateService* local = factory.FindService(5);
    // Support is a matter of each service's own table, so the same number can be accepted by one
    // and refused by another: German is refused by the local Apertium below and accepted by
    // LibreTranslate.
    for (int n : {17, 50, 10, 22, 21, 44, 31, 29}) {
        EXPECT_TRUE(local->IsLanguageSupported(n)) << n;
    }
    for (int n : {2, 23, 33, 46}) {
        EXPECT_FALSE(local->IsLanguageSupported(n)) << n;
    }
    EXPECT_FALSE(factory.FindService(13)->IsLanguageSupported(2));
    EXPECT_TRUE(factory.FindService(13)->IsLanguageSupported(kGerman));
    EXPECT_FALSE(factory.FindService(12)->IsLanguageSupported(kJapanese));

    // The codes the spell checker asks for.
    const struct {
        // The service asked, the program's language number and the code that this service uses for
        // it.
        int id;
        int language;
        const wchar_t* code;
    } codes[] = {{1, 11, L"zh-CN"}, {1, 12, L"zh-TW"}, {1, 26, L"iw"},    {1, 17, L"en"},     {5, 50, L"spa"},
                 {12, 41, L"nob"},  {13, 12, L"zt"},   {9, 11, L"zh-CN"}, {7, 12, L"zh_HANT"}};
    // One language has a different code in each service: 12 is zh-TW for Google Translate, zt for
    // LibreTranslate and zh_HANT for Lingva. A code must therefore always be asked of the service
    // it will be sent to.
    for (const auto& c : codes) {
        std::wstring code;
        EXPECT_EQ(factory.FindService(c.id)->CodeFromLanguage(c.language, code), services::ResultCode::Success);
        EXPECT_EQ(code, c.code) << c.id << " " << c.language;
    }
    std::wstring code;
    // The local Apertium does not support German. Asking for its code is reported as an error, so
    // an empty code can never slip into a request.
    EXPECT_EQ(factory.FindService(5)->CodeFromLanguage(kGerman, code), services::ResultCode::ScriptError);
}

// The command-line companion loads the services only as far as the one it translates with, and each shipped one
// comes up that way as the full start has it.
TEST(ShippedServicesTest, EachVisibleServiceStartsAlone) {
    const std::wstring folder = ShippedServicesFolder();
    ASSERT_FALSE(folder.empty());
    // One factory is used for all the rows, so each start also has to cope with what the start
    // before it left behind.
    ServicesFactory factory;
    factory.SetServicesFolder(folder);
    for (const ShippedService& expected : kShipped) {
        SCOPED_TRACE(expected.folder);
        if (!expected.visible) {
            // The id exists in the folder, yet a service that is not visible must not become the
            // one that translates.
            EXPECT_FALSE(factory.StartOneService(expected.id));
            continue;
        }
        ASSERT_TRUE(factory.StartOneService(expected.id));
        // Starting a service alone also makes it the current one; no separate selection is needed.
        ITranslateService* service = factory.CurrentService();
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->GetId(), expected.id);
        // Text recognition is left out of the bits, since no visible service has it.
        for (uint32_t bit : {kT, kD, kP, kR}) {
            EXPECT_EQ(service->HasCapability(bit), (expected.capabilities & bit) != 0) << "capability " << bit;
        }
        // MyMemory brings Google Translate along for its detection, the local Apertium the local speech.
        EXPECT_EQ(service->GetDelegate(kD), expected.id == 9 ? factory.FindService(1) : nullptr);
        // The lender is looked up in the same factory, which shows that starting one service has
        // loaded the other as well. For all other visible services there must be no delegate.
        EXPECT_EQ(service->GetDelegate(kP), expected.id == 5 ? factory.FindService(14) : nullptr);
    }
}

// ---------------------------------------------------------------------------
// Every shipped service against a local server.

std::vector<std::wstring>& PlayedUrls() {
    // The player hook is a plain function without a place for state of its own, so the addresses
    // it receives are kept in a static list. The list outlives a single test, which is why SetUp
    // empties it.
    static std::vector<std::wstring> urls;
    return urls;
}

// Stands in for the audio player: it notes the address and reports success. Nothing is fetched, so
// speech shows up in this list and not among the server's requests.
bool RecordUrl(const std::wstring& url) {
    PlayedUrls().push_back(url);
    return true;
}

// Replaces the check for a network connection, so that the tests give the same result on a machine
// that is offline.
bool AlwaysOnline() {
    return true;
}

// A Services folder with the shipped Core.js and the shipped Service.js files, each followed by one line that
// points it at the local server (the last declaration of a function wins), loaded by a registry of its own.
class ServiceAgainstServer : public testing::Test {
protected:
    // The order matters. The server starts first because its host goes into the script text; the
    // scripts are written next; the registry loads them last, as the redirection has to be in them
    // by then.
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        services::SetNetworkProbe(&AlwaysOnline);
        services::SetUrlPlayer(&RecordUrl);
        PlayedUrls().clear();
        // The language pair takes part in detection: a single word may be given to a language of
        // the pair, as the ranking test shows. Setting it here keeps the results independent of
        // the settings of whoever runs the tests.
        testing_support::SetServicePair(kEnglish, 46);

        const std::wstring root = temp.File(L"Services");
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        ASSERT_TRUE(json::WriteTextFile(root + L"\\Core.js", ReadShipped(L"Core.js")));
        // The text begins with a line break so that it cannot join the last line of a Service.js.
        // ExtraScript is virtual and is called from SetUp, not from the constructor, so an
        // override in a derived fixture is already in effect.
        const std::wstring redirect =
            L"\r\nfunction Service_GetHost() { return \"" + server.Host() + L"\"; }\r\n" + ExtraScript();
        // Every service is redirected, not only the one under test. A service that borrows
        // detection or speech then also reaches the local server through its lender. Icons are not
        // copied, so these services load without their own.
        for (const ShippedService& shipped : kShipped) {
            const std::wstring folder = root + L"\\" + shipped.folder;
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
            const std::wstring script = ReadShipped(std::wstring(shipped.folder) + L"\\Service.js");
            ASSERT_TRUE(json::WriteTextFile(folder + L"\\Service.js", script + redirect));
        }
        factory.SetServicesFolder(root);
        ASSERT_TRUE(factory.StartServices()) << factory.InitializationError();
    }

    // The services go before the server, so none of them is left pointing at a server that has
    // stopped. The two hooks apply to the whole process and would otherwise carry over into tests
    // of other fixtures.
    void TearDown() override {
        factory.DestroyServices();
        server.Stop();
        services::SetNetworkProbe(nullptr);
        services::SetUrlPlayer(nullptr);
    }

    // Script text appended after the host line, for tests that configure a service.
    virtual std::wstring ExtraScript() const { return std::wstring(); }

    ITranslateService& Service(int id) {
        ITranslateService* service = factory.FindService(id);
        EXPECT_NE(service, nullptr) << id;
        return *service;
    }

    // The record is a member, so a test can read the translation, the detected language and the
    // romanization after the call. It is replaced by a fresh one each time; without that, results
    // of an earlier translation could pass for new ones.
    services::ResultCode Translate(int id, const std::wstring& text, int source, int target) {
        record = TranslateData();
        record.text = text;
        record.sourceLang = source;
        record.translationLang = target;
        return Service(id).Translate(&record);
    }

    // Answers every request whose path starts with a prefix (Lingva carries the text in its path).
    void ReplyByPrefix(std::vector<std::pair<std::string, FakeReply>> replies) {
        // The handler runs after this function has returned, so it keeps its own copy of the list.
        // The first matching prefix wins, which means a longer prefix has to stand before a
        // shorter one that it begins with. A path that matches nothing gets a 404.
        server.SetHandler([replies](const RecordedRequest& request) {
            for (const auto& entry : replies) {
                if (request.Path().compare(0, entry.first.size(), entry.first) == 0) {
                    return entry.second;
                }
            }
            return Reply(404, "");
        });
    }

    // Returns a copy of the requests seen so far. Requests made later do not appear in it, so
    // tests that go on sending ask again.
    std::vector<RecordedRequest> Requests() const { return server.Requests(); }

    FakeHttpServer server;
    TempFolder temp;
    ServicesFactory factory;
    TranslateData record;

private:
    // Built together with the fixture, before SetUp changes the language pair, and destroyed after
    // TearDown has run.
    testing_support::SettingsCopyGuard guard_;
};

// German with an emoji, and its encoding in queries, paths and form bodies.
const std::wstring kGermanText = L"Gr\u00FC\u00DFe aus K\u00F6ln \U0001F600 & mehr";
// Kept as bytes, the form in which a request arrives. The ampersand has to appear as %26, as a
// bare one would end the text parameter and start another.
const std::string kGermanEncoded = "Gr%C3%BC%C3%9Fe%20aus%20K%C3%B6ln%20%F0%9F%98%80%20%26%20mehr";

// --- Google Translate (id 1)

TEST_F(ServiceAgainstServer, GoogleTranslatesWithDetectedSourceAndRomanization) {
    // The first element of the reply is a list of segments, each beginning with the translated
    // piece and its source. The translation is the first items joined, here two pieces; the third
    // element, "de", is the detected language.
    server.SetReply("/translate_a/single",
                    Json("[[[\"Greetings from Cologne \xF0\x9F\x98\x80 \",\"Gr\xC3\xBC\xC3\x9F"
                         "e aus K\xC3\xB6ln "
                         "\xF0\x9F\x98\x80 \",null,null,10],[\"& more\",\"& mehr\",null,null,10]],"
                         "null,\"de\",null,null,null,1,[],[[\"de\"],null,[1],[\"de\"]]]"));
    ASSERT_EQ(Translate(1, kGermanText, 0, kEnglish), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"Greetings from Cologne \U0001F600 & more");
    EXPECT_EQ(record.sourceLang, kGerman);
    EXPECT_EQ(record.translationLang, kEnglish);
    // Romanization was asked for, but the reply holds no segment for it. The field stays empty,
    // and that is not an error.
    EXPECT_EQ(record.romanization, L"");
    EXPECT_EQ(record.serviceId, 1);

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The whole target is compared, so a change in the order of the parameters shows as well. The
    // first dt asks for the translation, the second for the romanization.
    EXPECT_EQ(requests[0].target,
              "/translate_a/single?client=gtx&ie=UTF-8&oe=UTF-8&sl=auto&tl=en&hl=en&dt=t&dt=rm&q=" + kGermanEncoded);
    EXPECT_EQ(requests[0].body, "");

    // Into Japanese: the romanization segment comes last and carries the romanized translation.
    server.SetReply("/translate_a/single",
                    Json("[[[\"\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\",\"Hello\",null,null,10],"
                         "[null,null,\"Kon'nichiwa\"]],null,\"en\"]"));
    // With a source given, sl carries its code instead of auto. In the last segment the third
    // place holds the romanized translation, and its first place is null, which must not end up in
    // the translation.
    ASSERT_EQ(Translate(1, L"Hello", kEnglish, kJapanese), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"\u3053\u3093\u306B\u3061\u306F");
    EXPECT_EQ(record.romanization, L"Kon'nichiwa");
    EXPECT_EQ(record.sourceLang, kEnglish);
    EXPECT_EQ(Requests().back().Query(), "client=gtx&ie=UTF-8&oe=UTF-8&sl=en&tl=ja&hl=en&dt=t&dt=rm&q=Hello");

    // Out of Japanese the romanization is the source's, at the segment's last place.
    server.SetReply("/translate_a/single",
                    Json("[[[\"Hello\",\"\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\",null,null,10],"
                         "[null,null,null,\"Kon'nichiwa\"]],null,\"ja\"]"));
    // Here the third place is null and the fourth holds the romanization of the source. Both
    // places have to be looked at, since the direction of the translation decides which one is
    // filled.
    ASSERT_EQ(Translate(1, L"\u3053\u3093\u306B\u3061\u306F", 0, kEnglish), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"Hello");
    EXPECT_EQ(record.romanization, L"Kon'nichiwa");
    EXPECT_EQ(record.sourceLang, kJapanese);
}

// A status that reports an error decides before the body is looked at. A page with status 200
// passes that check, cannot be read as JSON and therefore counts as no translation, and for
// detection as no language.
TEST_F(ServiceAgainstServer, GoogleFailuresGiveTheProgramsMessages) {
    server.SetReply("/translate_a/single", Reply(429, "<html><body>Too Many Requests</body></html>", "text/html"));
    EXPECT_EQ(Translate(1, L"Hello", kEnglish, kGerman), services::ResultCode::HttpError);

    // The page Google shows instead of JSON when it suspects a robot.
    server.SetReply("/translate_a/single",
                    Reply(200, "<!DOCTYPE html><html><body>unusual traffic</body></html>", "text/html"));
    EXPECT_EQ(Translate(1, L"Hello", kEnglish, kGerman), services::ResultCode::EmptyTranslation);
    int language = -1;
    EXPECT_EQ(Service(1).DetectLanguage(L"Hello", language), services::ResultCode::CantDetect);
}

TEST_F(ServiceAgainstServer, GoogleDetectsAndSpeaks) {
    server.SetReply("/translate_a/single", Json("[[[\"Greetings\",\"Gr\xC3\xBC\xC3\x9F"
                                                "e\",null,null,10]],null,"
                                                "\"zh-TW\",null,null,null,0.9]"));
    int language = 0;
    ASSERT_EQ(Service(1).DetectLanguage(kGermanText, language), services::ResultCode::Success);
    EXPECT_EQ(language, 12);
    // Detection uses the same address as translation, with English as a nominal target, but leaves
    // out the request for romanization.
    EXPECT_EQ(Requests().back().target,
              "/translate_a/single?client=gtx&ie=UTF-8&oe=UTF-8&sl=auto&tl=en&hl=en&dt=t&q=" + kGermanEncoded);

    // Speaking does not send a request from the service itself: it builds the address, adds the
    // scheme to the host and hands it to the player.
    ASSERT_EQ(Service(1).PlayText(kGermanText, kGerman), services::ResultCode::Success);
    ASSERT_EQ(PlayedUrls().size(), 1u);
    EXPECT_EQ(PlayedUrls()[0],
              L"http://" + server.Host() + L"/translate_tts?ie=UTF-8&client=gtx&tl=de&q=" + Widen(kGermanEncoded));

    // Speech takes about 200 characters: a longer text is cut after its last whole word within them.
    std::wstring longText;
    std::wstring spoken;
    // Fifty times "word " is 250 characters. Forty words with the spaces between them take 40 * 5
    // - 1 = 199, and a forty-first would not fit into 200. The expected text therefore holds 40
    // words and no space at the end.
    for (int i = 0; i < 50; ++i) {
        longText += L"word ";
        if (i < 40) {
            spoken += i == 0 ? L"word" : L"%20word";
        }
    }
    ASSERT_EQ(Service(1).PlayText(longText, kEnglish), services::ResultCode::Success);
    EXPECT_EQ(PlayedUrls().back(),
              L"http://" + server.Host() + L"/translate_tts?ie=UTF-8&client=gtx&tl=en&q=" + spoken);
}

// --- Apertium, local (id 5) and public (id 12)

TEST_F(ServiceAgainstServer, ApertiumLocalDetectsThenTranslatesWithFormsInTheBody) {
    // The best score belongs to xyz, a code the program has no language for. It must be passed
    // over, which leaves English with 0.93.
    server.SetReply("/identifyLang", Json("{\"spa\":0.12,\"eng\":0.93,\"xyz\":0.99}"));
    server.SetReply("/translate", Json("{\"responseData\":{\"translatedText\":\"El gato \xF0\x9F\x98\x80 duerme\"},"
                                       "\"responseDetails\":null,\"responseStatus\":200}"));
    const std::wstring text = L"The cat \U0001F600 sleeps";
    const std::string encoded = "The%20cat%20%F0%9F%98%80%20sleeps";
    ASSERT_EQ(Translate(5, text, 0, kSpanish), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"El gato \U0001F600 duerme");
    EXPECT_EQ(record.sourceLang, kEnglish);
    EXPECT_EQ(record.translationLang, kSpanish);

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Both requests carry the text in the form body and nothing in the address, which is what
    // makes long texts possible.
    for (const RecordedRequest& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    }
    EXPECT_EQ(requests[0].target, "/identifyLang");
    EXPECT_EQ(requests[0].body, "q=" + encoded);
    EXPECT_EQ(requests[1].target, "/translate");
    // The two three-letter codes are joined by a vertical bar, encoded as %7C. The source is the
    // language detected by the first request, as the caller gave none.
    EXPECT_EQ(requests[1].body, "langpair=eng%7Cspa&q=" + encoded + "&markUnknown=no");

    // A text far longer than the server takes in a request line still leaves the line short.
    std::wstring longText;
    std::string longEncoded;
    // Adds 13 characters in each round and stops at 100009, after 7693 rounds. Encoded, each round
    // is 26 bytes, so the body has to carry about 200000 bytes of text without being cut.
    while (longText.size() < 100000) {
        longText += L"K\u00F6ln & more. ";
        longEncoded += "K%C3%B6ln%20%26%20more.%20";
    }
    ASSERT_EQ(Translate(5, longText, 0, kSpanish), services::ResultCode::Success);
    const auto longRequests = Requests();
    // The first translation made two requests and this one adds two more, so its own are at 2 and
    // 3.
    ASSERT_EQ(longRequests.size(), 4u);
    EXPECT_EQ(longRequests[2].target, "/identifyLang");
    EXPECT_EQ(longRequests[2].body, "q=" + longEncoded);
    EXPECT_EQ(longRequests[3].target, "/translate");
    EXPECT_EQ(longRequests[3].body, "langpair=eng%7Cspa&q=" + longEncoded + "&markUnknown=no");
}

// The ranking keeps scores of at least three quarters of the best. In the second case the best is
// 1.0: French with 0.75 stays, Spanish with 0.74 goes, and the three equal scores keep their order
// ahead of French. In the fifth case the two Norwegian codes merge into one entry with 0.9, and
// Swedish with 0.8 is above 0.675 and follows.
TEST_F(ServiceAgainstServer, ApertiumRanksTheLanguagesCloseToTheBestScore) {
    const struct {
        int service;
        std::string reply;
        std::vector<int> ranked;
    } cases[] = {
        // Codes without a number and scores of 0 or below are left out; so is what scores far below the best.
        {5, "{\"spa\":0.12,\"eng\":0.93,\"xyz\":0.99,\"cat\":0,\"glg\":-0.2}", {kEnglish}},
        // Equal scores keep the reply's order; three quarters of the best is close enough.
        {5, "{\"cat\":1.0,\"fra\":0.75,\"ita\":1.0,\"spa\":0.74,\"eng\":1.0}", {10, kItalian, kEnglish, 21}},
        // A score above 1 is an abbreviation read with the full stop the server adds: it counts as below 1.
        {5, "{\"cat\":1.3333333333333333,\"spa\":1.3333333333333333,\"eng\":1.0}", {kEnglish}},
        {5, "{\"cat\":1.1,\"spa\":1.0}", {kSpanish, 10}},
        // Two codes of one language: its better score counts, at its first place.
        {12, "{\"nno\":0.5,\"swe\":0.8,\"nob\":0.9}", {41, 52}},
        {5, "{}", {}},
    };
    for (const auto& c : cases) {
        // The cast reaches the step that reads a detection reply, which takes the text directly.
        // These cases need no server and no request.
        auto* service = static_cast<TranslateServiceScript*>(factory.FindService(c.service));
        ASSERT_NE(service, nullptr);
        std::vector<int> ranked;
        // An empty ranking and the result CantDetect belong together; one without the other is a
        // failure.
        const services::ResultCode expected =
            c.ranked.empty() ? services::ResultCode::CantDetect : services::ResultCode::Success;
        EXPECT_EQ(service->BuildDetectLanguageResponse(Widen(c.reply), ranked), expected) << c.reply;
        EXPECT_EQ(ranked, c.ranked) << c.reply << "\n" << service->ScriptErrorText();
    }

    // A word takes English from the pair over French ranked before it; a sentence keeps French.
    testing_support::SetServicePair(kEnglish, kSpanish);
    server.SetReply("/identifyLang", Json("{\"fra\":1.0,\"eng\":1.0}"));
    int language = 0;
    // Both calls get the same reply, with French before English at equal scores. Only the text
    // differs, so the different results come from its being one word or a sentence.
    ASSERT_EQ(Service(5).DetectLanguage(L"chair", language), services::ResultCode::Success);
    EXPECT_EQ(language, kEnglish);
    ASSERT_EQ(Service(5).DetectLanguage(L"La chaise est rouge.", language), services::ResultCode::Success);
    EXPECT_EQ(language, 21);
}

TEST_F(ServiceAgainstServer, LongDetectionRepliesCostOneLookUpPerCode) {
    // Ten thousand codes the service does not know, and English among them with the best score.
    std::string reply = "{";
    // All the unknown codes come before the known one, so the whole reply has to be gone through
    // to find it. The code is written in capitals at the end, which also shows that case does not
    // matter.
    for (int i = 0; i < 10000; ++i) {
        reply += "\"q" + std::to_string(i) + "\":0.5,";
    }
    reply += "\"ENG\":0.9}";
    server.SetReply("/identifyLang", Json(reply));
    int language = 0;
    // Taken after the reply has been built, so that only the request and its reading count towards
    // the limit.
    const ULONGLONG start = GetTickCount64();
    ASSERT_EQ(Service(5).DetectLanguage(L"The cat", language), services::ResultCode::Success);
    EXPECT_EQ(language, kEnglish);
    // A look-up per code through every table took seconds; one through an index takes far less.
    EXPECT_LT(GetTickCount64() - start, 3000u);
}

TEST_F(ServiceAgainstServer, ApertiumLocalRefusals) {
    // No analyser or classifier on the server: nothing detected.
    server.SetReply("/identifyLang", Json("{}"));
    // The source is automatic, so detection comes first. Its failure is what the translation
    // returns.
    EXPECT_EQ(Translate(5, L"The cat", 0, kSpanish), services::ResultCode::CantDetect);

    // A pair that is not installed.
    server.SetReply("/translate", Reply(400, "{\"status\":\"error\",\"code\":400,\"message\":\"Bad Request\","
                                             "\"explanation\":\"That pair is not installed\"}"));
    // The program supports both languages, so the request is sent; only the server knows that this
    // pair is missing. It answers with status 400, and its explanation does not turn into a
    // translation.
    EXPECT_EQ(Translate(5, L"Le chat", 21, kItalian), services::ResultCode::HttpError);
    EXPECT_EQ(Requests().back().body, "langpair=fra%7Cita&q=Le%20chat&markUnknown=no");

    // Languages without any installed pair are refused before a request.
    const size_t before = Requests().size();
    // The target is checked in the first call and the source in the second. The unchanged number
    // of requests afterwards shows that both were refused locally.
    EXPECT_EQ(Translate(5, L"The cat", kEnglish, kGerman), services::ResultCode::TargetUnsupported);
    EXPECT_EQ(Translate(5, L"Die Katze", kGerman, kEnglish), services::ResultCode::SourceUnsupported);
    EXPECT_EQ(Requests().size(), before);
}

TEST_F(ServiceAgainstServer, ApertiumLocalSpeaksThroughTheLocalSpeech) {
    const std::wstring speak = L"http://" + server.Host() + L"/speak?";
    // The speech service uses two-letter codes, en here, where the translation requests use three
    // letters. The code must come from the service that speaks, not from the one that was asked.
    ASSERT_EQ(Service(5).PlayText(L"The cat 😀 sleeps", kEnglish), services::ResultCode::Success);
    ASSERT_EQ(PlayedUrls().size(), 1u);
    EXPECT_EQ(PlayedUrls().back(), speak + L"lang=en&q=The%20cat%20%F0%9F%98%80%20sleeps");

    // Without a language the local Apertium detects it first.
    server.SetReply("/identifyLang", Json("{\"spa\":0.9,\"eng\":0.1}"));
    // Three services' worth of steps in one call: the language is not given, the identification
    // reply names spa, and the speech address carries es for the same language.
    ASSERT_EQ(Service(5).PlayText(L"El gato", kAuto), services::ResultCode::Success);
    EXPECT_EQ(Requests().back().target, "/identifyLang");
    EXPECT_EQ(Requests().back().body, "q=El%20gato");
    EXPECT_EQ(PlayedUrls().back(), speak + L"lang=es&q=El%20gato");

    // A long text is cut after its last whole word within 500 characters.
    std::wstring longText;
    std::wstring spoken = L"word";
    // The text is 120 * 5 = 600 characters. A hundred words with their spaces take 499 and fit
    // into 500. The expected text starts with one word, and the rounds 1 to 99 add the rest.
    for (int i = 0; i < 120; ++i) {
        longText += L"word ";
        if (i > 0 && i < 100) {
            spoken += L"%20word";
        }
    }
    ASSERT_EQ(Service(5).PlayText(longText, kEnglish), services::ResultCode::Success);
    EXPECT_EQ(PlayedUrls().back(), speak + L"lang=en&q=" + spoken);

    // Languages without a voice are refused before a request: Galician, Filipino, Yiddish.
    const size_t played = PlayedUrls().size();
    for (int language : {22, 20, 59}) {
        EXPECT_EQ(Service(5).PlayText(L"Ola", language), services::ResultCode::AudioUnsupported) << language;
    }
    // No address reached the player for any of the three languages.
    EXPECT_EQ(PlayedUrls().size(), played);
}

// The public server has the same calls and forms as the local one, under another path. Spanish at
// 0.4 lies below three quarters of the Catalan 0.8, so Catalan is the only candidate.
TEST_F(ServiceAgainstServer, ApertiumPublicUsesTheApyPaths) {
    server.SetReply("/apy/identifyLang", Json("{\"cat\":0.8,\"spa\":0.4}"));
    server.SetReply("/apy/translate", Json("{\"responseData\":{\"translatedText\":\"El gat dorm\"},"
                                           "\"responseDetails\":null,\"responseStatus\":200}"));
    ASSERT_EQ(Translate(12, L"El gat dorm", 0, kSpanish), services::ResultCode::Success);
    EXPECT_EQ(record.sourceLang, 10);
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/apy/identifyLang");
    EXPECT_EQ(requests[0].body, "q=El%20gat%20dorm");
    EXPECT_EQ(requests[1].target, "/apy/translate");
    EXPECT_EQ(requests[1].body, "langpair=cat%7Cspa&q=El%20gat%20dorm&markUnknown=no");
}

// --- LibreTranslate (id 13)

TEST_F(ServiceAgainstServer, LibreTranslatePostsFormsWithAutomaticSource) {
    server.SetReply("/translate", Json("{\"translatedText\":\"Saludos desde Colonia \xF0\x9F\x98\x80 y m\xC3\xA1s\","
                                       "\"detectedLanguage\":{\"confidence\":90,\"language\":\"de\"}}"));
    // LibreTranslate detects while it translates: the source comes from the same reply as the
    // text. The count of two requests further down, one of them for the separate detection call,
    // confirms that no extra request was made.
    ASSERT_EQ(Translate(13, kGermanText, 0, kSpanish), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"Saludos desde Colonia \U0001F600 y m\u00E1s");
    EXPECT_EQ(record.sourceLang, kGerman);

    server.SetReply("/detect",
                    Json("[{\"confidence\":12,\"language\":\"nl\"},{\"confidence\":88,\"language\":\"de\"}]"));
    int language = 0;
    // The better candidate is second in the reply on purpose. The language with the highest
    // confidence must be taken, not the first one listed.
    ASSERT_EQ(Service(13).DetectLanguage(kGermanText, language), services::ResultCode::Success);
    EXPECT_EQ(language, kGerman);

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/translate");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    // No key is configured, so none is sent.
    EXPECT_EQ(requests[0].body, "q=" + kGermanEncoded + "&source=auto&target=es&format=text");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].target, "/detect");
    EXPECT_EQ(requests[1].body, "q=" + kGermanEncoded);
}

TEST_F(ServiceAgainstServer, LibreTranslateErrors) {
    server.SetReply("/translate",
                    Reply(400, "{\"error\":\"Visit https://portal.libretranslate.com to get an API key\"}"));
    EXPECT_EQ(Translate(13, L"Hello", kEnglish, kSpanish), services::ResultCode::HttpError);
    server.SetReply("/translate", Reply(429, "{\"error\":\"Too many request limits violations\"}"));
    EXPECT_EQ(Translate(13, L"Hello", kEnglish, kSpanish), services::ResultCode::HttpError);
    // An error object that arrives with status 200 is no translation either.
    server.SetReply("/translate", Json("{\"error\":\"Invalid request: missing q parameter\"}"));
    EXPECT_EQ(Translate(13, L"Hello", kEnglish, kSpanish), services::ResultCode::EmptyTranslation);
    // Language 2 has no code at this service, so this is refused as an unsupported target whatever
    // the server would answer.
    EXPECT_EQ(Translate(13, L"Hello", kEnglish, 2), services::ResultCode::TargetUnsupported);
}

class LibreTranslateWithKey : public ServiceAgainstServer {
protected:
    // SetUp places this line after the text of the script, so it runs last and replaces the value
    // set above it. The key holds a space and an ampersand to show that it is encoded like any
    // other form value.
    std::wstring ExtraScript() const override { return L"LibreTranslate_ApiKey = \"my key&1\";\r\n"; }
};

TEST_F(LibreTranslateWithKey, SendsTheConfiguredKey) {
    server.SetReply("/translate", Json("{\"translatedText\":\"Hola\"}"));
    ASSERT_EQ(Translate(13, L"Hello", kEnglish, kSpanish), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"Hola");
    // The key comes as the last field. Left bare, its ampersand would have split it, and the
    // server would have seen only the part before it.
    EXPECT_EQ(Requests().back().body, "q=Hello&source=en&target=es&format=text&api_key=my%20key%261");
}

// --- MyMemory (id 9)

TEST_F(ServiceAgainstServer, MyMemoryTranslatesAndBorrowsGooglesDetection) {
    server.SetReply("/get", Json("{\"responseData\":{\"translatedText\":\"Saluti da Colonia \xF0\x9F\x98\x80 e altro\","
                                 "\"match\":0.85},\"quotaFinished\":false,\"mtLangSupported\":null,"
                                 "\"responseDetails\":\"\",\"responseStatus\":200,\"responderId\":null,"
                                 "\"exception_code\":null,\"matches\":[]}"));
    // The source is given, so this is a single request to MyMemory and Google Translate is not
    // asked.
    ASSERT_EQ(Translate(9, kGermanText, kGerman, kItalian), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"Saluti da Colonia \U0001F600 e altro");
    EXPECT_EQ(record.serviceId, 9);

    // Quotes and apostrophes come as character references, which the user never sees.
    server.SetReply("/get", Json("{\"responseData\":{\"translatedText\":"
                                 "\"\xD0\xB7\xD0\xB0\xD0\xBF\xD1\x83\xD1\x81\xD1\x82\xD0\xB8\xD1\x82\xD1\x8C "
                                 "it&#39;s &quot;x&quot; &amp; y &#x263A;\"},\"quotaFinished\":false,"
                                 "\"responseStatus\":200,\"matches\":[]}"));
    ASSERT_EQ(Translate(9, kGermanText, kGerman, kItalian), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"\x0437\x0430\x043F\x0443\x0441\x0442\x0438\x0442\x044C it's \"x\" & y \x263A");
    EXPECT_EQ(Requests().back().method, "GET");
    EXPECT_EQ(Requests().back().target, "/get?q=" + kGermanEncoded + "&langpair=de%7Cit");

    // MyMemory has no automatic source: Google Translate's detection runs first.
    server.SetReply("/translate_a/single", Json("[[[\"x\",\"y\",null,null,10]],null,\"de\"]"));
    ASSERT_EQ(Translate(9, kGermanText, 0, kItalian), services::ResultCode::Success);
    EXPECT_EQ(record.sourceLang, kGerman);
    const auto requests = Requests();
    // One request for each of the first two translations, then two for the third: detection at
    // index 2 and the translation at index 3. The address of the last equals the one sent when
    // German was given, so the detected language was really used.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].Path(), "/translate_a/single");
    EXPECT_EQ(requests[3].target, "/get?q=" + kGermanEncoded + "&langpair=de%7Cit");
}

TEST_F(ServiceAgainstServer, MyMemoryQuotaAndLengthLimit) {
    server.SetReply("/get",
                    Json("{\"responseData\":{\"translatedText\":\"MYMEMORY WARNING: YOU USED ALL AVAILABLE FREE "
                         "TRANSLATIONS FOR TODAY. NEXT AVAILABLE IN  10 HOURS 20 MINUTES 55 SECONDS\"},"
                         "\"quotaFinished\":true,\"responseStatus\":429,\"matches\":\"\"}"));
    // The notice arrives with HTTP status 200 and in the place of the translation. Only the fields
    // inside the reply tell it apart, and its text must not reach the user as a translation.
    EXPECT_EQ(Translate(9, L"Hello", kEnglish, kItalian), services::ResultCode::EmptyTranslation);
    EXPECT_TRUE(record.translation.empty());

    // 500 bytes of text go; 501 are refused without a request.
    const size_t before = Requests().size();
    server.SetReply("/get", Json("{\"responseData\":{\"translatedText\":\"ok\"},\"responseStatus\":200}"));
    // The limit counts UTF-8 bytes, not characters. The letter used takes two, so 250 of them are
    // exactly 500 and pass; one more x makes 501. The refusal comes from the script, hence
    // ScriptError, and only the first of the two calls adds a request.
    EXPECT_EQ(Translate(9, std::wstring(250, L'\u00E9'), kEnglish, kItalian), services::ResultCode::Success);
    EXPECT_EQ(Translate(9, std::wstring(250, L'\u00E9') + L"x", kEnglish, kItalian), services::ResultCode::ScriptError);
    EXPECT_EQ(Requests().size(), before + 1);
}

// --- Lingva (id 7)

TEST_F(ServiceAgainstServer, LingvaPutsTheTextInThePath) {
    // The text is part of the path here, so the path is different for every text and a fixed reply
    // for one path would not do. The second entry is for detection, which asks for a translation
    // into English and reads only the detected source.
    ReplyByPrefix({{"/api/v1/auto/ja/",
                    Json("{\"translation\":\"\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF\","
                         "\"info\":{\"pronunciation\":{\"translation\":\"Kon'nichiwa\"},\"detectedSource\":\"en\","
                         "\"definitions\":[],\"examples\":[],\"similar\":[],\"extraTranslations\":[]}}")},
                   {"/api/v1/auto/en/", Json("{\"translation\":\"x\",\"info\":{\"detectedSource\":\"de\"}}")}});
    ASSERT_EQ(Translate(7, L"Hello \U0001F600 a/b?c", 0, kJapanese), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"\u3053\u3093\u306B\u3061\u306F");
    EXPECT_EQ(record.romanization, L"Kon'nichiwa");
    EXPECT_EQ(record.sourceLang, kEnglish);
    EXPECT_EQ(Requests().back().method, "GET");
    // The slash and the question mark of the text must be encoded. Left bare, the first would
    // split the text into two path segments and the second would start a query.
    EXPECT_EQ(Requests().back().target, "/api/v1/auto/ja/Hello%20%F0%9F%98%80%20a%2Fb%3Fc");

    int language = 0;
    ASSERT_EQ(Service(7).DetectLanguage(kGermanText, language), services::ResultCode::Success);
    EXPECT_EQ(language, kGerman);
    EXPECT_EQ(Requests().back().target, "/api/v1/auto/en/" + kGermanEncoded);

    // Lingva answers unknown languages and routes with 404.
    EXPECT_EQ(Translate(7, L"Hello", kEnglish, kGerman), services::ResultCode::HttpError);
    // No prefix fits this path, so the handler falls through to its 404.
    EXPECT_EQ(Requests().back().target, "/api/v1/en/de/Hello");
    // Lingva is not listed with listening, and unlike the local Apertium it borrows it from no
    // other service.
    EXPECT_EQ(Service(7).PlayText(L"Hello", kEnglish), services::ResultCode::NoCapability);
}

// --- Wikipedia web search (id 10)

TEST_F(ServiceAgainstServer, WikipediaSearchAsTheWebSearchRunsIt) {
    // Both requests go to the same path, so the handler tells them apart by the query. The one for
    // site information serves as this service's detection: its reply names the language of the
    // site.
    server.SetHandler([](const RecordedRequest& request) {
        if (request.Query().find("meta=siteinfo") != std::string::npos) {
            return Json("{\"batchcomplete\":\"\",\"query\":{\"general\":{\"mainpage\":\"Main Page\","
                        "\"sitename\":\"Wikipedia\",\"lang\":\"en\"}}}");
        }
        return Json("{\"batchcomplete\":\"\",\"continue\":{\"sroffset\":2,\"continue\":\"-||\"},\"query\":"
                    "{\"searchinfo\":{\"totalhits\":5120},\"search\":["
                    "{\"ns\":0,\"title\":\"K\xC3\xB6ln\",\"pageid\":1,\"snippet\":\"<span class=\\\"searchmatch\\\">"
                    "K\xC3\xB6ln</span> (&quot;Cologne&quot;) is the largest city &amp; more\"},"
                    "{\"ns\":0,\"title\":\"Cologne Cathedral (Dom)\",\"pageid\":2,\"snippet\":\"\"}]}}");
    });
    // The web search passes the record with the languages it has; a fresh record has none.
    ASSERT_EQ(Translate(10, L"  K\u00F6ln\r\n  Dom ", 0, 0), services::ResultCode::Success);
    // Each result is a title, its excerpt as plain text and its address, with an empty line
    // between results. The second has an empty excerpt, which leaves no blank line behind. In the
    // address spaces become underscores and parentheses are encoded, and it leads to the real site
    // although the requests went to the local server.
    EXPECT_EQ(record.translation,
              L"K\u00F6ln\r\nK\u00F6ln (\"Cologne\") is the largest city & more\r\n"
              L"https://en.wikipedia.org/wiki/K%C3%B6ln\r\n\r\n"
              L"Cologne Cathedral (Dom)\r\nhttps://en.wikipedia.org/wiki/Cologne_Cathedral_%28Dom%29");
    EXPECT_EQ(record.serviceId, 10);

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/w/api.php?action=query&meta=siteinfo&siprop=general&format=json");
    EXPECT_EQ(requests[1].method, "GET");
    // The line break and the repeated spaces of the selected text have shrunk to single spaces,
    // and those at both ends are gone.
    EXPECT_EQ(requests[1].target, "/w/api.php?action=query&list=search&srsearch=K%C3%B6ln%20Dom&format=json&srlimit=8");
    EXPECT_EQ(requests[1].Header("Api-User-Agent"), "Linguarist/3.1.1 (web search)");

    // After a translation the record has real languages: no detection request.
    ASSERT_EQ(Translate(10, L"Dom", 1, kGerman), services::ResultCode::Success);
    // The two requests from before and one new search.
    EXPECT_EQ(Requests().size(), 3u);
}

// An empty list of results and an error object with status 200 both come out as no translation.
// Neither may be taken for a script error.
TEST_F(ServiceAgainstServer, WikipediaWithoutResults) {
    server.SetReply("/w/api.php", Json("{\"batchcomplete\":\"\",\"query\":{\"searchinfo\":{\"totalhits\":0},"
                                       "\"search\":[]}}"));
    EXPECT_EQ(Translate(10, L"qwxzzy", kEnglish, kGerman), services::ResultCode::EmptyTranslation);
    server.SetReply("/w/api.php", Json("{\"error\":{\"code\":\"srsearch-text-too-long\",\"info\":\"too long\"}}"));
    EXPECT_EQ(Translate(10, L"qwxzzy", kEnglish, kGerman), services::ResultCode::EmptyTranslation);
}

// --- Every service: replies it cannot use are "no data", never a script failure.

// --- Text recognition (local) (id 15)

struct Recognition {
    // What one call gave: its result, the record it filled in, and the request the server
    // received, which stays empty if nothing was sent.
    services::ResultCode code;
    services::RecognizeData data;
    RecordedRequest request;
};

class RecognitionAgainstServer : public ServiceAgainstServer {
protected:
    // The id can be changed so that a test can ask a service that cannot recognize text.
    Recognition Recognize(const std::string& picture, const wchar_t* format, int first, int second, int id = 15) {
        Recognition result;
        result.data.picture = picture;
        result.data.format = format;
        result.data.firstLanguage = first;
        result.data.secondLanguage = second;
        // The count is taken before the call. Only if it has grown is the last request attached to
        // this result; otherwise a request from an earlier call would be mistaken for this one's.
        const size_t before = Requests().size();
        result.code = Service(id).RecognizeText(&result.data);
        const std::vector<RecordedRequest> seen = Requests();
        if (seen.size() > before) {
            result.request = seen.back();
        }
        return result;
    }
};

TEST_F(RecognitionAgainstServer, PostsThePictureAsItIsWithItsTypeAndThePacksOfTheLanguages) {
    server.SetReply("/ocr", Json(R"({"text":"Hallo Welt","missing":[],"packages":[],"ms":12})"));
    // Every byte value, a NUL among them: the body is never taken for text.
    std::string picture = "BM";
    // 512 rounds give each byte value twice, so the values that text handling tends to change,
    // such as zero, line ends and bytes that are not valid UTF-8, are all in the body.
    for (int i = 0; i < 512; ++i) {
        picture.push_back(static_cast<char>(i % 256));
    }
    const struct {
        // The picture format, which is also the content type sent, the two languages to read and
        // the query expected for them.
        const wchar_t* format;
        int first;
        int second;
        const char* query;
    } cases[] = {
        {services::kBmpFormat, kGerman, 11, "lang=deu%2Bchi_sim"},
        {services::kPngFormat, kEnglish, kSpanish, "lang=eng%2Bspa"},
        {services::kPngFormat, 12, 0, "lang=chi_tra"},
        {services::kBmpFormat, 46, 46, "lang=rus"},
        // No language the packs know: English.
        {services::kBmpFormat, kAuto, 0, "lang=eng"},
    };
    // The pack names are joined by a plus sign, which is encoded as %2B because a bare one in a
    // query can be read as a space. A second language of 0 adds nothing, and the same language
    // twice is named once.
    for (const auto& c : cases) {
        const Recognition r = Recognize(picture, c.format, c.first, c.second);
        EXPECT_EQ(r.code, services::ResultCode::Success) << c.query;
        EXPECT_EQ(r.data.text, L"Hallo Welt");
        EXPECT_EQ(r.request.method, "POST");
        EXPECT_EQ(r.request.Path(), "/ocr");
        EXPECT_EQ(r.request.Query(), c.query);
        EXPECT_EQ(Widen(r.request.Header("Content-Type")), c.format);
        EXPECT_EQ(r.request.body, picture);
    }
    // Kept alive: one connection for every picture.
    EXPECT_EQ(Requests().front().connection, Requests().back().connection);
}

TEST_F(RecognitionAgainstServer, RepliesGiveTheTextOrWhyThereIsNone) {
    // Read in English and German: what is missing is what to install, and the language asked whose pack it is.
    const struct {
        // The last two columns are what the user has to install and the number of the requested
        // language that could not be read, or 0 if there is none.
        FakeReply reply;
        services::ResultCode code;
        const wchar_t* text;
        const wchar_t* missing;
        int unread;
    } cases[] = {
        {Json(R"({"text":"Hola\nMundo","missing":[],"ms":3})"), services::ResultCode::Success, L"Hola\nMundo", L"", 0},
        {Json(R"({"text":"Hello","missing":["deu"],"packages":["tesseract-ocr-deu"],"ms":3})"),
         services::ResultCode::Success, L"Hello", L"tesseract-ocr-deu", kGerman},
        // A pack of no language asked is named, its language not.
        {Json(R"({"text":"Hola","missing":["chi_sim"],"packages":["tesseract-ocr-chi-sim"],"ms":3})"),
         services::ResultCode::Success, L"Hola", L"tesseract-ocr-chi-sim", 0},
        {Json(R"({"text":"","missing":[],"ms":3})"), services::ResultCode::NoTextFound, L"", L"", 0},
        // Without a package the pack's own name is what to install.
        {Json(R"({"text":"","missing":["xyz","deu"],"packages":["","tesseract-ocr-deu"],"ms":0})"),
         services::ResultCode::RecognitionPackMissing, L"", L"xyz, tesseract-ocr-deu", kGerman},
        {Reply(413, ""), services::ResultCode::PictureTooLarge, L"", L"", 0},
        {Reply(415, ""), services::ResultCode::HttpError, L"", L"", 0},
        {Json("<html>Error</html>"), services::ResultCode::EmptyTranslation, L"", L"", 0},
        {Json(R"({"missing":[]})"), services::ResultCode::EmptyTranslation, L"", L"", 0},
    };
    for (const auto& c : cases) {
        // Each round replaces the reply for the same path, so the cases do not affect each other.
        server.SetReply("/ocr", c.reply);
        // The languages are the same in every case, so German is the one whose pack may be
        // reported as missing. The picture is only a few bytes, as the server's reply does not
        // depend on it.
        const Recognition r = Recognize("\x89PNG", services::kPngFormat, kEnglish, kGerman);
        EXPECT_EQ(r.code, c.code) << c.reply.body;
        EXPECT_EQ(r.data.text, c.text) << c.reply.body;
        EXPECT_EQ(r.data.missing, c.missing) << c.reply.body;
        EXPECT_EQ(r.data.unread, c.unread) << c.reply.body;
    }
    // The message names what to install.
    server.SetReply("/ocr", cases[4].reply);
    // Index 4 is the case with the two missing packs, so a row inserted above it would change what
    // is tested here. The recognition has to come before the message is asked for, because the
    // message names the packs that this last call found missing.
    ASSERT_EQ(Recognize("\x89PNG", services::kPngFormat, kGerman, 0).code,
              services::ResultCode::RecognitionPackMissing);
    const std::wstring message = Service(15).GetErrorText(services::ResultCode::RecognitionPackMissing);
    EXPECT_NE(message.find(L"install xyz, tesseract-ocr-deu."), std::wstring::npos) << message;
    EXPECT_FALSE(Service(15).GetErrorText(services::ResultCode::NoTextFound).empty());
    EXPECT_FALSE(Service(15).GetErrorText(services::ResultCode::PictureTooLarge).empty());
}

TEST_F(RecognitionAgainstServer, NothingIsSentWithoutTheCapabilityOrAPicture) {
    server.SetReply("/ocr", Json(R"({"text":"x","missing":[],"ms":1})"));
    // The local Apertium has no text recognition. The picture is not empty, so the missing
    // capability alone is the reason for the refusal.
    EXPECT_EQ(Recognize("BM", services::kBmpFormat, kEnglish, 0, 5).code, services::ResultCode::NoCapability);
    EXPECT_EQ(Recognize("", services::kBmpFormat, kEnglish, 0).code, services::ResultCode::EmptyText);
    // Holds for both calls together, even though a usable reply was waiting on the server.
    EXPECT_TRUE(Requests().empty());
}

TEST_F(ServiceAgainstServer, UnusableRepliesAreNoDataForEveryService) {
    // Bodies a server might send in place of its answer: nothing, plain values, empty containers,
    // lists and objects with members of the wrong type, a page, and JSON that breaks off. The
    // member names in the long object are those that several services look for, so the scripts go
    // further into it before they find nothing.
    const std::wstring replies[] = {L"",
                                    L"null",
                                    L"123",
                                    L"\"text\"",
                                    L"[]",
                                    L"{}",
                                    L"[null,[1],{}]",
                                    L"{\"responseData\":null,\"translation\":5,\"query\":{\"search\":{}}}",
                                    L"<html><body>Error</body></html>",
                                    L"{\"truncated\":"};
    for (const ShippedService& shipped : kShipped) {
        auto* service = static_cast<TranslateServiceScript*>(factory.FindService(shipped.id));
        ASSERT_NE(service, nullptr);
        if ((shipped.capabilities & kT) == 0) {
            continue; // speech and text recognition: no translation replies
        }
        for (const std::wstring& reply : replies) {
            TranslateData data;
            // Real languages are set beforehand so that the checks below can show that an unusable
            // reply leaves them alone.
            data.sourceLang = kEnglish;
            data.translationLang = kGerman;
            EXPECT_EQ(service->BuildTranslateResponse(reply, &data), services::ResultCode::EmptyTranslation)
                << shipped.id << ": " << reply << "\n"
                << service->ScriptErrorText();
            EXPECT_EQ(data.sourceLang, kEnglish);
            EXPECT_EQ(data.translationLang, kGerman);
            // A service that borrows detection is skipped, as the replies are read by its lender.
            // Among the services that translate this is MyMemory; Google Translate is tested in
            // its own round.
            if (service->GetDelegate(kD) == nullptr) {
                std::vector<int> ranked;
                EXPECT_EQ(service->BuildDetectLanguageResponse(reply, ranked), services::ResultCode::CantDetect)
                    << shipped.id << ": " << reply << "\n"
                    << service->ScriptErrorText();
            }
        }
    }
}

} // namespace
