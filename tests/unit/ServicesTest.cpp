/*
 * Runs script-driven translation services against an HTTP server on this computer and compares
 * result codes, the filled record and the requests that arrived. A service is built from a core
 * script joined with a generated service script; the options choose its capabilities, and
 * functions in the extra text override the script's defaults. The fixture sets the language pair,
 * the connection and two replaceable functions, a network probe and a URL player, which talk to
 * the tests through globals reset before each test. A reply has to be set before the call that
 * fetches it, and the recorded requests pile up over a whole test. The two tests without the
 * fixture check pure text rules and need no server.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "services/AudioBuffer.h"
#include "services/AudioHandOff.h"
#include "services/LanguageDetection.h"
#include "services/NetworkProbe.h"
#include "services/ServicesFactory.h"
#include "services/TranslateServiceScript.h"
#include "settings/Settings.h"
#include "support/FakeHttpServer.h"
#include "support/ServiceFixtures.h"
#include "support/TempFolder.h"
#include "utils/DataFolder.h"

using services::TranslateData;
using services::TranslateServiceScript;
using testing_support::FakeHttpServer;
using testing_support::FakeReply;
using testing_support::FromUtf8;
using testing_support::ServiceScriptOptions;
using testing_support::TestCoreScript;
using testing_support::TestServiceScript;
using testing_support::ToUtf8;

namespace {

// The probe is installed as a plain function pointer and can capture nothing, so its answer lives
// in a global. SetUp puts it back to true, which lets a test end with the network still switched
// off.
bool networkUp = true;
bool NetworkAnswer() {
    return networkUp;
}

// What the URL player was last given and how often it ran. The count tells "not called" apart from
// "called with an empty URL"; SetUp clears both.
std::wstring playedUrl;
int playCalls = 0;
// Returns false for every URL, so a listening test that gets this far expects CantPlayAudio and
// judges success by the recorded URL.
bool RecordUrl(const std::wstring& url) {
    playedUrl = url;
    ++playCalls;
    return false;
}

// Local wall-clock time packed like a FILETIME: 100-nanosecond units, with the high half shifted
// up 32 bits. SystemTimeToFileTime does no time zone conversion, so the value stays local. Compare
// it only with stamps made the same way: a UTC stamp would be hours off in most zones.
uint64_t LocalNow() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    FILETIME stamp{};
    SystemTimeToFileTime(&local, &stamp);
    return (static_cast<uint64_t>(stamp.dwHighDateTime) << 32) | stamp.dwLowDateTime;
}

FakeReply Reply(int status, const std::string& body) {
    FakeReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// The scripts' replies are written as wide literals, but the server sends bytes, so the text is
// turned into UTF-8 here. The status is 200; a test for another status calls Reply itself.
FakeReply JsonReply(const std::wstring& json) {
    return Reply(200, ToUtf8(json));
}

// A reply that names no languages: the record keeps its own.
const std::wstring kPlainReply = LR"({"translation":"x","sourceLang":0,"translationLang":0,"romanization":""})";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Gives each test a running server, the pair 17 and 23, a direct connection and the two replaced
// functions. A test that needs another pair, timeout or proxy changes it in its own body, before
// the call that depends on it.
class ServicesTest : public testing::Test {
protected:
    // The server starts first, and a failed start ends SetUp at once; googletest then skips the
    // test body, so no test runs against a missing server. Direct keeps a proxy configured on the
    // machine from standing between the service and the server.
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        testing_support::SetServicePair(17, 23);
        net::ConnectionSettings connection;
        connection.timeout = 5000;
        connection.proxyType = net::ProxyType::Direct;
        testing_support::SetServiceConnection(connection);
        networkUp = true;
        services::SetNetworkProbe(&NetworkAnswer);
        playedUrl.clear();
        playCalls = 0;
        services::SetUrlPlayer(&RecordUrl);
    }

    // The probe and the player are set through free functions and would outlast the fixture, so
    // they are taken out again. googletest runs this even when SetUp or the test body failed
    // fatally.
    void TearDown() override {
        services::SetNetworkProbe(nullptr);
        services::SetUrlPlayer(nullptr);
    }

    // A resolved service on the fake server (unless the options name another host).
    std::unique_ptr<TranslateServiceScript> MakeService(ServiceScriptOptions options = {}) {
        // Options that still hold the default host get the server's address. This is a plain
        // comparison of text, so a test that names the default host on purpose is sent to the
        // server as well.
        if (options.host == ServiceScriptOptions().host) {
            options.host = server_.Host();
        }
        // The service is handed the address of registry_, a fixture member. A service held in a
        // test body is destroyed before the fixture is, so that pointer stays valid for the
        // service's whole life.
        auto service = std::make_unique<TranslateServiceScript>(&registry_);
        const bool loaded =
            service->Initialize(folder_.Path() + L"\\svc\\", TestCoreScript() + TestServiceScript(options));
        // ASSERT macros return without a value and cannot be used in a function that returns
        // something, so a failed load is reported with the script's own message and the service is
        // still handed back.
        EXPECT_TRUE(loaded) << service->ScriptErrorText();
        // A separate step after loading. Tests that ask for capabilities or language support rely
        // on it; the test of failing scripts calls Initialize alone and leaves it out.
        service->ResolveCapabilities();
        return service;
    }

    // The remaining fields keep their defaults. A language of 0 means "not given": a source of 0
    // has to be detected or left to the service's automatic code, and a target of 0 is picked from
    // the language pair.
    static TranslateData Record(const std::wstring& text, int from, int to) {
        TranslateData record;
        record.text = text;
        record.sourceLang = from;
        record.translationLang = to;
        return record;
    }

    // Declared first, so it is built before the other members and destroyed after them. The
    // settings changed in SetUp and in the test bodies all fall inside its lifetime; keep it at
    // the top.
    testing_support::SettingsCopyGuard guard_;
    testing_support::TempFolder folder_;
    services::ServicesFactory registry_;
    FakeHttpServer server_;
};

// The rule is a share of letters: two Cyrillic of three pass, one of two does not. Digits, spaces
// and the listed punctuation are left out of the count. The two long rows show the cut at 512
// characters: 200 x and 312 counted Cyrillic letters pass, while 300 x and 212 fail, although the
// whole text of 1300 characters holds 1000 Cyrillic ones.
TEST(CyrillicRuleTest, CountsLettersOfTheFirst512Characters) {
    const struct {
        std::wstring text;
        bool cyrillic;
    } cases[] = {
        {L"\x430\x431x", true}, // 3 letters, 2 Cyrillic
        {L"\x430x", false},     // 2 letters, 1 Cyrillic
        {L"\x430\x431\x432", true},
        {L"", false},                    // no letters
        {L"0123456789 %()+,-._", false}, // nothing but skipped characters
        {L"\x430 12.5% (+3,-4_)", true}, // one letter among skipped ones
        {L"\x430!", false},              // punctuation outside the list is a letter
        {L"\x401\x451z", false},         // Yo lies outside U+0410..U+044F
        {L"\x410\x44F", true},           // both ends of the range
        {std::wstring(200, L'x') + std::wstring(400, L'\x44F'), true},
        {std::wstring(300, L'x') + std::wstring(1000, L'\x44F'), false}, // only 212 of 512 are Cyrillic
    };
    for (const auto& c : cases) {
        EXPECT_EQ(services::IsMostlyCyrillic(c.text), c.cyrillic) << c.text.size() << " characters";
    }
}

// Two limits meet here. A text of up to three words takes the best-ranked pair language among the
// first four candidates; a longer text, or one without a pair language in those four, takes the
// first candidate. No candidates give 0. In the row with the no-break and the ideographic space,
// four words are counted, so 21 wins over the pair's 17.
TEST(ShortTextRuleTest, APairLanguageAmongTheFirstFourCandidatesWinsForAtMostThreeWords) {
    // 10 Catalan, 17 English, 21 French, 31 Italian, 44 Portuguese, 50 Spanish; the pair is English and Spanish.
    const struct {
        // A hex escape swallows every hex digit that follows it, so a literal is broken off before
        // a letter from a to f. Joined up, \x00A0 and the b after it would be read as one number.
        std::wstring text;
        std::vector<int> ranked;
        int chosen;
    } cases[] = {
        {L"cat", {10, 17}, 17},
        {L"  see\tyou\r\nlater ", {21, 50, 17}, 50}, // the better-ranked of the pair
        {L"casa", {10, 21, 31, 50}, 50},             // fourth
        {L"casa", {10, 21, 31, 44, 50}, 10},         // fifth is too far
        {L"el gat", {10}, 10},                       // no pair language among them
        {L"the red chair again", {21, 17}, 21},      // four words: the best wins
        {L"a\x00A0"
         L"b\x3000"
         L"c d",
         {21, 17},
         21}, // other spaces part words too
        {L"cat", {}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(services::ChooseDetectedLanguage(c.text, c.ranked, 17, 50), c.chosen) << c.text;
    }
    // The pair's order does not matter, only the ranking.
    EXPECT_EQ(services::ChooseDetectedLanguage(L"cat", {10, 50, 17}, 50, 17), 50);
}

// Checks what a service knows once it is loaded, and that the variables given to the script arrive
// there in the right order.
TEST_F(ServicesTest, InitialisationReadsTheDescriptionAndPassesTheVariables) {
    ServiceScriptOptions options;
    options.id = 42;
    // In these options 0 offers a capability and -1 withholds it: detection and romanization come
    // out as present below, playing as absent. Translation is left at its default and is offered.
    options.detect = 0;
    options.romanization = 0;
    options.play = -1;
    // The script hands back all its start variables joined by bars, so one comparison covers their
    // values, their order and their number.
    options.extra = L"function Service_GetInfo() { return gInit.join('|'); }";
    // Has to come before MakeService, because the first language of the pair is passed to the
    // script while it loads. With the pair from SetUp the fourth value would be 17 instead of 31.
    testing_support::SetServicePair(31, 23);
    auto service = MakeService(options);

    EXPECT_EQ(service->GetId(), 42);
    EXPECT_EQ(service->GetVersion(), L"2.0");
    EXPECT_EQ(service->GetName(), L"Test service");
    EXPECT_EQ(service->GetHost(), server_.Host());
    EXPECT_TRUE(service->IsVisible());
    EXPECT_EQ(service->GetIcon(), nullptr);
    EXPECT_TRUE(service->HasCapability(services::CapabilityTranslate));
    EXPECT_TRUE(service->HasCapability(services::CapabilityDetectLanguage));
    EXPECT_FALSE(service->HasCapability(services::CapabilityPlayText));
    EXPECT_TRUE(service->HasCapability(services::CapabilityRomanization));

    std::wstring programFolder;
    ASSERT_TRUE(utils::ProgramFolderPath(programFolder, L""));
    // Five values in order: the program folder, the version text, the service's folder, the first
    // language of the pair, and false.
    EXPECT_EQ(service->GetInfo(), programFolder + L"|3.1.1|" + folder_.Path() + L"\\svc\\|31|false");

    std::wstring code;
    EXPECT_EQ(service->CodeFromLanguage(23, code), services::ResultCode::Success);
    EXPECT_EQ(code, L"L23");
}

// Splits the script's functions into those a service cannot load without and those it can. A name
// that throws, core variables that throw and an id that is text instead of a number stop the load;
// bad info, visibility or capability functions do not.
TEST_F(ServicesTest, InitialisationFailsOnlyForTheRequiredFunctions) {
    const struct {
        std::wstring extra;
        bool loads;
    } cases[] = {
        {L"function Service_GetName() { throw new Error('no name'); }", false},
        {L"function Core_InitializeVariables() { return missing.value; }", false},
        {L"function Service_GetId() { return 'seven'; }", false},
        {L"function Service_GetInfo() { throw new Error('no info'); }", true},
        {L"function Service_IsVisible() { return 'no'; }", true},
        {L"function Service_GetCapabiltyTranslate() { throw new Error('x'); }", true},
    };
    for (const auto& c : cases) {
        ServiceScriptOptions options;
        options.extra = c.extra;
        // Built by hand, because MakeService reports a failed load as a test failure and some of
        // these rows are meant to fail.
        TranslateServiceScript service(&registry_);
        EXPECT_EQ(service.Initialize(folder_.Path() + L"\\svc\\", TestCoreScript() + TestServiceScript(options)),
                  c.loads)
            << c.extra;
    }
    // All three tolerated failures go into one service to show what each falls back to: empty
    // info, visible, and no such capability. A broken visibility function therefore does not hide
    // the service, while a broken capability function takes the capability away.
    ServiceScriptOptions options;
    options.extra = L"function Service_GetInfo() { throw new Error('no info'); }\n"
                    L"function Service_IsVisible() { return 'no'; }\n"
                    L"function Service_GetCapabiltyTranslate() { throw new Error('x'); }";
    auto service = MakeService(options);
    EXPECT_TRUE(service->GetInfo().empty());
    EXPECT_TRUE(service->IsVisible());
    EXPECT_FALSE(service->HasCapability(services::CapabilityTranslate));
}

// Both services carry the same even-numbers-only function and differ just in the detection option.
// Without detection the function has no say and odd languages count as supported too; with it the
// script decides. Real languages are numbered 2 to 59, hence the loops.
TEST_F(ServicesTest, LanguageSupportComesFromTheCoreOnlyForDetectingServices) {
    const std::wstring evenOnly = L"function Service_IsLanguageSupported(n) { return n % 2 == 0; }";
    ServiceScriptOptions plain;
    plain.extra = evenOnly;
    auto withoutDetection = MakeService(plain);
    for (int language = 2; language <= 59; ++language) {
        EXPECT_TRUE(withoutDetection->IsLanguageSupported(language)) << language;
    }

    ServiceScriptOptions detecting = plain;
    detecting.detect = 0;
    auto withDetection = MakeService(detecting);
    for (int language = 2; language <= 59; ++language) {
        EXPECT_EQ(withDetection->IsLanguageSupported(language), language % 2 == 0) << language;
    }
    // 60 is even, so the script's function would accept it. The refusal comes from the range of
    // language numbers, not from the script.
    EXPECT_FALSE(withDetection->IsLanguageSupported(60));

    // When every answer is unusable the table stays empty: everything is supported.
    detecting.extra = L"function Service_IsLanguageSupported(n) { return 'yes'; }";
    auto unusable = MakeService(detecting);
    EXPECT_TRUE(unusable->IsLanguageSupported(3));
}

// With equal languages the text itself is the translation. The service here cannot translate and
// the network is down, so either check would give another code if it came before this shortcut.
TEST_F(ServicesTest, SameLanguageNeedsNeitherNetworkNorCapability) {
    ServiceScriptOptions options;
    options.id = 9;
    options.translate = -1;
    auto service = MakeService(options);
    networkUp = false;

    TranslateData record = Record(L"Hello", 17, 17);
    // Old values are put in to show that both fields are rewritten: the translation becomes the
    // text and the romanization is cleared.
    record.translation = L"old";
    record.romanization = L"old";
    // The record's time must fall between two readings of the same local clock. Both bounds are
    // inclusive, since the call can finish within one tick of that clock.
    const uint64_t before = LocalNow();
    EXPECT_EQ(service->Translate(&record), services::ResultCode::Success);
    const uint64_t after = LocalNow();
    EXPECT_EQ(record.translation, L"Hello");
    EXPECT_TRUE(record.romanization.empty());
    EXPECT_EQ(record.serviceId, 9);
    EXPECT_GE(record.time, before);
    EXPECT_LE(record.time, after);
    EXPECT_TRUE(server_.Requests().empty());

    // Not a real language pair: the capability is needed.
    record = Record(L"Hello", 1, 1);
    // The network is still down at this point, so getting NoCapability and not Offline also shows
    // that the capability is checked before the network.
    EXPECT_EQ(service->Translate(&record), services::ResultCode::NoCapability);
}

// The plain path with no overrides: one GET, with the languages as numbers and the text
// percent-encoded, so a space becomes %20 and not a plus sign. A single recorded request shows
// that a known source causes no detection.
TEST_F(ServicesTest, TranslatesWithAGetRequestAndReadsTheReplyObject) {
    auto service = MakeService();
    server_.SetReply("/translate", JsonReply(LR"({"translation":"Hallo Welt","sourceLang":17,"translationLang":23,)"
                                             LR"("romanization":"ha-lo"})"));
    TranslateData record = Record(L"Hello world", 17, 23);
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"Hallo Welt");
    EXPECT_EQ(record.romanization, L"ha-lo");
    EXPECT_EQ(record.sourceLang, 17);
    EXPECT_EQ(record.translationLang, 23);
    EXPECT_EQ(record.serviceId, 1);

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].Query(), "q=Hello%20world&from=17&to=23");
}

// A null record and an empty text are refused before anything is sent. The empty text still clears
// the old translation, so a caller does not go on showing the result of an earlier text.
TEST_F(ServicesTest, RecordChecksComeFirst) {
    auto service = MakeService();
    EXPECT_EQ(service->Translate(nullptr), services::ResultCode::NoRecord);
    TranslateData record = Record(L"", 17, 23);
    record.translation = L"stale";
    EXPECT_EQ(service->Translate(&record), services::ResultCode::EmptyText);
    EXPECT_TRUE(record.translation.empty());
    EXPECT_TRUE(server_.Requests().empty());
}

// Source 0 can go two ways. If the script has its own automatic code and the target is known, 1 is
// sent as the source and one request is enough. If the target is missing too, the language has to
// be found first, because the target depends on it.
TEST_F(ServicesTest, AutomaticSourceUsesTheScriptsCodeOrDetectsFirst) {
    ServiceScriptOptions options;
    options.detect = 0;
    options.extra = L"function Service_UseAutoDetectCode() { return true; }";
    auto service = MakeService(options);
    server_.SetReply("/translate",
                     JsonReply(LR"({"translation":"Hallo","sourceLang":0,"translationLang":0,"romanization":""})"));
    // The detector could answer from the start, so its absence from the first list of requests is
    // the service's choice and not a missing reply.
    server_.SetReply("/detect", Reply(200, "17"));

    TranslateData record = Record(L"Hello", 0, 23);
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    EXPECT_EQ(record.sourceLang, 1); // the reply named no language
    auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Path(), "/translate");
    EXPECT_TRUE(Contains(requests[0].Query(), "&from=1&to=23")) << requests[0].Query();

    // Without a real target the detection runs first, and the pair decides the target.
    record = Record(L"Hello", 0, 0);
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    requests = server_.Requests();
    // The list also holds the first translation: one request from before, then the detection at
    // index 1 and the translation at index 2.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Path(), "/detect");
    EXPECT_TRUE(Contains(requests[2].Query(), "&from=17&to=23")) << requests[2].Query();
    EXPECT_EQ(record.sourceLang, 17);
    EXPECT_EQ(record.translationLang, 23);
}

// With the pair 17 and 23, a detected 17 is translated into 23, and anything else goes into 17: 23
// because it is the other half of the pair, and 50 because it is outside the pair.
TEST_F(ServicesTest, DetectedLanguageChoosesTheTargetFromThePair) {
    ServiceScriptOptions options;
    options.detect = 0;
    auto service = MakeService(options);
    server_.SetReply("/translate", JsonReply(kPlainReply));
    const struct {
        const char* detected;
        int source;
        int target;
    } cases[] = {{"17", 17, 23}, {"23", 23, 17}, {"50", 50, 17}};
    for (const auto& c : cases) {
        server_.SetReply("/detect", Reply(200, c.detected));
        TranslateData record = Record(L"text", 0, 0);
        ASSERT_EQ(service->Translate(&record), services::ResultCode::Success) << c.detected;
        EXPECT_EQ(record.sourceLang, c.source);
        EXPECT_EQ(record.translationLang, c.target);
        // Requests from the earlier rows are still in the list, so the last entry is this row's
        // translation.
        const auto requests = server_.Requests();
        EXPECT_TRUE(
            Contains(requests.back().Query(), "&from=" + std::to_string(c.source) + "&to=" + std::to_string(c.target)));
    }
}

// A reply described by how the connection behaves; status and body keep their defaults.
FakeReply Behaving(FakeReply::Behaviour behaviour) {
    FakeReply reply;
    reply.behaviour = behaviour;
    return reply;
}

// A detection that got no usable answer is "can't detect"; one whose detector could not be reached, cut the
// connection or did not answer in time is told as that failure, which is what the user can do something about.
TEST_F(ServicesTest, DetectionFailuresGiveCode11UnlessTheDetectorWasOutOfReach) {
    // Each row gives two codes because the same failure is told differently. Asked directly, the
    // detection reports an HTTP error or an empty reply as such; inside a translation both turn
    // into CantDetect. A closed connection and a missing reply keep their own code in both.
    ServiceScriptOptions options;
    options.detect = 0;
    auto service = MakeService(options);
    const struct {
        FakeReply reply;
        services::ResultCode detectCode;
        services::ResultCode translateCode;
    } cases[] = {
        {Reply(200, "99"), services::ResultCode::CantDetect, services::ResultCode::CantDetect},
        {Reply(200, "1"), services::ResultCode::CantDetect, services::ResultCode::CantDetect},
        {Reply(500, "17"), services::ResultCode::HttpError, services::ResultCode::CantDetect},
        {Reply(200, ""), services::ResultCode::EmptyTranslation, services::ResultCode::CantDetect},
        {Behaving(FakeReply::Behaviour::Reset), services::ResultCode::ConnectionClosed,
         services::ResultCode::ConnectionClosed},
        {Behaving(FakeReply::Behaviour::NeverAnswer), services::ResultCode::NoReply, services::ResultCode::NoReply},
    };
    net::ConnectionSettings connection = services::GetSettingsCopy().connection;
    // The row that never answers waits out the whole timeout in both calls, so it is cut from 5000
    // to 500. This has to happen before the first request, since an open connection keeps the
    // settings it was opened with.
    connection.timeout = 500;
    testing_support::SetServiceConnection(connection);
    for (const auto& c : cases) {
        server_.SetReply("/detect", c.reply);
        // Starting from -5 shows that a failed detection writes 0 and does not leave the caller's
        // old value in place.
        int language = -5;
        EXPECT_EQ(service->DetectLanguage(L"text", language), c.detectCode) << c.reply.body;
        EXPECT_EQ(language, 0);
        TranslateData record = Record(L"text", 0, 23);
        EXPECT_EQ(service->Translate(&record), c.translateCode) << c.reply.body;
    }
    // Nothing listens where the detector is.
    server_.Stop();
    TranslateData record = Record(L"text", 0, 23);
    EXPECT_EQ(service->Translate(&record), services::ResultCode::NoConnection);
    EXPECT_EQ(service->GetErrorText(services::ResultCode::NoConnection),
              L"\x201CTest service\x201D does not answer at " + server_.Host() + L".");

    // No detection at all: still code 11 for the translation, 7 for the detection itself.
    auto noDetection = MakeService();
    int language = 0;
    // The server is already stopped here. Both codes are settled from the missing capability,
    // before any connection is tried; otherwise NoConnection would come back.
    EXPECT_EQ(noDetection->DetectLanguage(L"text", language), services::ResultCode::NoCapability);
    record = Record(L"text", 0, 23);
    EXPECT_EQ(noDetection->Translate(&record), services::ResultCode::CantDetect);
}

// A detection script may return one number or a ranked list. Numbers that are no language are
// dropped, and the short-text rule then picks from what is left.
TEST_F(ServicesTest, ADetectionMayRankLanguagesAndAShortTextTakesThePairsAmongThem) {
    ServiceScriptOptions options;
    options.detect = 0;
    // Hands the parsed reply straight on, so the body of each row decides whether the service sees
    // a number, a list or an object.
    options.extra = L"function Service_DetectLanguageBuildResponse(reply) { return JSON.parse(reply); }";
    auto service = MakeService(options);
    // Set after the service was built and still effective: the pair is read when a language is
    // chosen, not kept from loading. With 17 and 23 the row "casa" would give 10.
    testing_support::SetServicePair(17, 50);
    const struct {
        std::string reply;
        std::wstring text;
        services::ResultCode code;
        // In the third row 0 and 99 fall out of the list, which leaves 50 within the first four,
        // and it wins as a pair language. "El gat dorm a la cadira." has six words, so there the
        // top candidate 10 stays. A list with no usable number is CantDetect, while one element of
        // the wrong kind makes the whole answer a ScriptError.
        int language;
    } cases[] = {
        {"[10, 17]", L"cat", services::ResultCode::Success, 17},
        {"[10, 17]", L"El gat dorm a la cadira.", services::ResultCode::Success, 10},
        {"[10, 0, 99, 10, 50]", L"casa", services::ResultCode::Success, 50}, // numbers that are no language left out
        {"10", L"cat", services::ResultCode::Success, 10},                   // one number, as before
        {"[]", L"cat", services::ResultCode::CantDetect, 0},
        {"[0, 99]", L"cat", services::ResultCode::CantDetect, 0},
        {"[10, \"abc\"]", L"cat", services::ResultCode::ScriptError, 0},
        {"{\"cat\": 1}", L"cat", services::ResultCode::ScriptError, 0},
    };
    for (const auto& c : cases) {
        server_.SetReply("/detect", Reply(200, c.reply));
        int language = -5;
        EXPECT_EQ(service->DetectLanguage(c.text, language), c.code) << c.reply;
        EXPECT_EQ(language, c.language) << c.reply;
    }

    // The translation takes the pair's language and its other one as the target.
    server_.SetReply("/detect", Reply(200, "[10, 17]"));
    server_.SetReply("/translate", JsonReply(kPlainReply));
    TranslateData record = Record(L"cat", 0, 0);
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    EXPECT_EQ(record.sourceLang, 17);
    EXPECT_EQ(record.translationLang, 50);
}

// Mostly Cyrillic text is taken as Russian, number 46, without asking the detector, but only while
// 46 is one of the pair.
TEST_F(ServicesTest, CyrillicShortCutNeedsRussianInThePair) {
    ServiceScriptOptions options;
    options.detect = 0;
    auto service = MakeService(options);
    server_.SetReply("/detect", Reply(200, "23"));
    // Nine Cyrillic letters against two Latin ones; the digits and spaces are not counted, so the
    // text passes the rule of mostly Cyrillic.
    const std::wstring text = L"\x41F\x440\x438\x432\x435\x442 \x43C\x438\x440 ok 2024";

    testing_support::SetServicePair(46, 23);
    // The network is off to show that the shortcut is decided locally: a real detection would fail
    // here.
    networkUp = false;
    int language = 0;
    EXPECT_EQ(service->DetectLanguage(text, language), services::ResultCode::Success);
    EXPECT_EQ(language, 46);
    EXPECT_TRUE(server_.Requests().empty());

    // Same text, but 46 is no longer in the pair. Now the detector is asked, and its answer of 23
    // is taken although the text is Cyrillic.
    testing_support::SetServicePair(17, 23);
    networkUp = true;
    EXPECT_EQ(service->DetectLanguage(text, language), services::ResultCode::Success);
    EXPECT_EQ(language, 23);
    EXPECT_EQ(server_.Requests().size(), 1u);
}

// Language 50 is refused on either side before anything is sent, and the code tells which side it
// was: 12 for the source, 13 for the target. Language support counts here because the service
// offers detection.
TEST_F(ServicesTest, UnsupportedLanguagesGiveCodes12And13) {
    ServiceScriptOptions options;
    options.detect = 0;
    options.extra = L"function Service_IsLanguageSupported(n) { return n != 50; }";
    auto service = MakeService(options);
    server_.SetReply("/translate", JsonReply(kPlainReply));

    TranslateData record = Record(L"text", 50, 17);
    EXPECT_EQ(service->Translate(&record), services::ResultCode::SourceUnsupported);
    record = Record(L"text", 17, 50);
    EXPECT_EQ(service->Translate(&record), services::ResultCode::TargetUnsupported);
    EXPECT_TRUE(server_.Requests().empty());

    // With the script's own automatic code the source is not checked.
    options.extra += L"\nfunction Service_UseAutoDetectCode() { return true; }";
    auto autoCode = MakeService(options);
    record = Record(L"text", 50, 17);
    EXPECT_EQ(autoCode->Translate(&record), services::ResultCode::Success);
}

TEST_F(ServicesTest, PostBodiesAreSentAsUtf8WithTheScriptsHeaders) {
    ServiceScriptOptions options;
    // A raw literal, so the \r\n pairs reach the script as escapes and it turns them into line
    // breaks itself. Written as an ordinary literal, they would put real line breaks inside a
    // quoted script string, which is a syntax error.
    options.extra = LR"JS(
function Service_TranslateSendRequest_GetMethod() { return 1; }
function Service_TranslateSendRequest_BuildRequestHeaders() {
    return 'Content-Type: application/x-www-form-urlencoded\r\nX-Test: yes\r\n';
}
function Service_TranslateSendRequest_BuildRequestPost(text, from, to) { return from + ':' + to + ':' + text; }
)JS";
    auto service = MakeService(options);
    server_.SetReply("/translate", JsonReply(L"{\"translation\":\"\x43F\x440\x438\x432\x435\x442\",\"sourceLang\":0,"
                                             L"\"translationLang\":0,\"romanization\":\"\"}"));
    // Mixes Latin, Cyrillic and Chinese characters, so a conversion through a single code page
    // would lose some of them. The literal is split before the e because \xDF would otherwise take
    // it in as another hex digit.
    const std::wstring text = L"Gr\xFC\xDF"
                              L"e \x43C\x438\x440 \x6F22\x5B57";
    TranslateData record = Record(text, 23, 46);
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"\x43F\x440\x438\x432\x435\x442");

    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The body is what the script built, as UTF-8 and without percent-encoding: the two language
    // numbers, then the text.
    EXPECT_EQ(requests[0].body, ToUtf8(L"23:46:" + text));
    EXPECT_EQ(requests[0].Header("X-Test"), "yes");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(ServicesTest, ReplyObjectsAreCheckedPropertyByProperty) {
    // One service goes through all the rows, so they also show that a refused reply does not spoil
    // the next call.
    auto service = MakeService();
    const struct {
        std::wstring body;
        services::ResultCode code;
        std::wstring translation;
        // The source the record should hold afterwards. It stays 17 when the reply fails or names
        // an unusable number such as 99, and becomes 31 when the reply gives "31" as text, because
        // digits in a string count as a number.
        int source;
    } cases[] = {
        // Every property must exist, even when the translation is there.
        {LR"({"translation":"Hallo","sourceLang":17,"translationLang":23})", services::ResultCode::ScriptError, L"",
         17},
        {LR"({"sourceLang":17,"translationLang":23,"romanization":""})", services::ResultCode::ScriptError, L"", 17},
        // An unusable language number leaves the record's one.
        {LR"({"translation":"Hallo","sourceLang":99,"translationLang":"x","romanization":""})",
         services::ResultCode::Success, L"Hallo", 17},
        {LR"({"translation":"Hallo","sourceLang":"31","translationLang":null,"romanization":""})",
         services::ResultCode::Success, L"Hallo", 31},
        // Null reads as empty text; an object is no text at all.
        {LR"({"translation":null,"sourceLang":17,"translationLang":23,"romanization":""})",
         services::ResultCode::EmptyTranslation, L"", 17},
        {LR"({"translation":{"a":1},"sourceLang":17,"translationLang":23,"romanization":""})",
         services::ResultCode::ScriptError, L"", 17},
        {LR"({"translation":"Hallo","sourceLang":17,"translationLang":23,"romanization":[1]})",
         services::ResultCode::ScriptError, L"", 17},
        {LR"({"translation":42,"sourceLang":17,"translationLang":23,"romanization":null})",
         services::ResultCode::Success, L"42", 17},
        {LR"(not json)", services::ResultCode::ScriptError, L"", 17},
    };
    for (const auto& c : cases) {
        server_.SetReply("/translate", JsonReply(c.body));
        TranslateData record = Record(L"Hello", 17, 23);
        EXPECT_EQ(service->Translate(&record), c.code) << c.body;
        EXPECT_EQ(record.translation, c.translation) << c.body;
        EXPECT_EQ(record.sourceLang, c.source) << c.body;
        // Holds for all rows: the replies name 23, leave the target out, or give something
        // unusable ("x" or null), and then the record's own 23 stays.
        EXPECT_EQ(record.translationLang, 23) << c.body;
    }
}

TEST_F(ServicesTest, RepliesTooDeepOrTooLongForAScriptAreRefusedBeforeItParses) {
    auto service = MakeService();
    // Left without its closing brace so that each row can add a property and close it. The object
    // itself is one level: 512 brackets inside it make 513, the first depth refused, and 511 make
    // 512, the deepest accepted. In the last row the filler alone has the greatest allowed length,
    // so the text around it takes the reply over the limit.
    const std::wstring valid = LR"({"translation":"Hallo","sourceLang":17,"translationLang":23,"romanization":"")";
    const struct {
        const char* label;
        std::wstring body;
        services::ResultCode code;
    } cases[] = {
        // The engine's own parser runs out of stack long before this.
        {"100,000 levels", valid + L",\"x\":" + std::wstring(100000, L'[') + std::wstring(100000, L']') + L"}",
         services::ResultCode::UnreadableReply},
        {"513 levels", valid + L",\"x\":" + std::wstring(512, L'[') + std::wstring(512, L']') + L"}",
         services::ResultCode::UnreadableReply},
        {"512 levels", valid + L",\"x\":" + std::wstring(511, L'[') + std::wstring(511, L']') + L"}",
         services::ResultCode::Success},
        // Brackets inside strings are text.
        {"brackets in a string", valid + L",\"x\":\"" + std::wstring(100000, L'[') + L"\"}",
         services::ResultCode::Success},
        {"longer than a script takes",
         valid + L",\"x\":\"" + std::wstring(services::TranslateServiceScript::kMaxScriptReplyLength, L'a') + L"\"}",
         services::ResultCode::UnreadableReply},
    };
    for (const auto& c : cases) {
        server_.SetReply("/translate", JsonReply(c.body));
        TranslateData record = Record(L"Hello", 17, 23);
        // The label is printed in place of the body, which runs to 200,000 brackets in the deepest
        // row.
        EXPECT_EQ(service->Translate(&record), c.code) << c.label;
    }
    // The service goes on working.
    server_.SetReply("/translate", JsonReply(valid + L"}"));
    TranslateData record = Record(L"Hello", 17, 23);
    EXPECT_EQ(service->Translate(&record), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"Hallo");
}

TEST_F(ServicesTest, AServiceWhoseScriptNeverEndsIsSwitchedOff) {
    // The scripts below loop without end, so this limit is what brings the calls back. It is set
    // before the first service is built.
    const testing_support::ScriptTimeLimit limit(400);
    server_.SetReply("/translate", JsonReply(kPlainReply));
    const struct {
        const char* label;
        std::wstring extra;
    } cases[] = {
        {"request builder", L"function Service_TranslateSendRequest_BuildRequest() { while (true) {} }"},
        {"reply parser", L"function Service_TranslateBuildResponse() { while (true) {} }"},
        {"language support", L"function Service_IsLanguageSupported(n) { while (true) {} }"},
    };
    for (const auto& c : cases) {
        ServiceScriptOptions options;
        options.detect = 0; // so that the language table is asked for
        options.extra = c.extra;
        auto service = MakeService(options);
        TranslateData record = Record(L"Hello", 17, 23);
        // The bound is loose on purpose: GetTickCount64 moves in steps of about 10 to 16
        // milliseconds and a busy machine adds more. It tells a stopped script from one that
        // hangs.
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(service->Translate(&record), services::ResultCode::StoppedResponding) << c.label;
        EXPECT_LT(GetTickCount64() - start, 3000u) << c.label;
        EXPECT_EQ(service->GetErrorText(services::ResultCode::StoppedResponding),
                  L"The service \x201CTest service\x201D stopped responding and is switched off until the program "
                  L"restarts.")
            << c.label;
        // Off for good: nothing to offer, and every later call answers at once.
        EXPECT_TRUE(service->HasStopped()) << c.label;
        EXPECT_FALSE(service->IsVisible()) << c.label;
        EXPECT_FALSE(service->HasCapability(services::CapabilityTranslate)) << c.label;
        const ULONGLONG again = GetTickCount64();
        int language = 0;
        // Detection is offered by this service and its function is not one of the endless ones,
        // yet the answer is StoppedResponding: the whole service is off, not just the function
        // that hung.
        EXPECT_EQ(service->DetectLanguage(L"Hello", language), services::ResultCode::StoppedResponding) << c.label;
        EXPECT_LT(GetTickCount64() - again, 200u) << c.label;

        // Another service is not touched.
        auto other = MakeService();
        record = Record(L"Hello", 17, 23);
        EXPECT_EQ(other->Translate(&record), services::ResultCode::Success) << c.label;
    }
}

TEST_F(ServicesTest, RequestsCarryNoCookieAndFollowNoRedirect) {
    auto service = MakeService();
    server_.SetReply("/translate", JsonReply(kPlainReply));
    testing_support::FakeReply cookie = JsonReply(kPlainReply);
    // The two headers invite the client to store a cookie and to answer the second, identical GET
    // from its cache for an hour. The test is about neither happening.
    cookie.headers.push_back({"Set-Cookie", "tracking=1; Path=/"});
    cookie.headers.push_back({"Cache-Control", "public, max-age=3600"});
    server_.SetReply("/translate", cookie);
    TranslateData record = Record(L"Hello", 17, 23);
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);

    // A redirect elsewhere is an error, and the text does not go there.
    testing_support::FakeReply moved = Reply(302, "moved");
    moved.headers.push_back({"Location", "/elsewhere?q=Hello"});
    server_.SetReply("/translate", moved);
    // The new address has a perfectly good reply waiting, so following the redirect would give
    // Success and a request for /elsewhere. The HttpError and the path check at the end rule out
    // both.
    server_.SetReply("/elsewhere", JsonReply(kPlainReply));
    EXPECT_EQ(service->Translate(&record), services::ResultCode::HttpError);
    EXPECT_EQ(service->GetErrorText(services::ResultCode::HttpError),
              L"The service answered with an error (HTTP 302).");

    const auto requests = server_.Requests();
    // Two translations and the redirected one. A cached second answer would leave two requests, a
    // followed redirect would make four.
    ASSERT_EQ(requests.size(), 3u);
    // The second one reached the server, not a cache, and carried no cookie.
    EXPECT_FALSE(requests[1].HasHeader("Cookie"));
    for (const auto& request : requests) {
        EXPECT_EQ(request.Path(), "/translate");
    }
}

TEST_F(ServicesTest, AnUnknownSourceAfterTheReplyBecomesAutomatic) {
    ServiceScriptOptions options;
    options.extra = L"function Service_UseAutoDetectCode() { return true; }";
    // No source was given, so there is no earlier language to fall back on when the reply says 99,
    // and the record ends with 1, the automatic code. Compare the property checks above, where a
    // record with source 17 keeps it.
    auto service = MakeService(options);
    server_.SetReply("/translate", JsonReply(LR"({"translation":"Hallo","sourceLang":99,"translationLang":23,)"
                                             LR"("romanization":"r"})"));
    TranslateData record = Record(L"Hello", 0, 23);
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    EXPECT_EQ(record.sourceLang, 1);

    // An empty translation keeps what the reply gave.
    server_.SetReply("/translate", JsonReply(LR"({"translation":"","sourceLang":21,"translationLang":23,)"
                                             LR"("romanization":"rom"})"));
    record = Record(L"Hello", 0, 23);
    EXPECT_EQ(service->Translate(&record), services::ResultCode::EmptyTranslation);
    EXPECT_EQ(record.sourceLang, 21);
    // The code reports a failure, yet the source and the romanization from the reply are in the
    // record. A caller must not take a failed call to mean an untouched record.
    EXPECT_EQ(record.romanization, L"rom");
}

// One row for each place in a request where the script can go wrong: the method, the address, the
// headers, the POST body and the reply. The method has to be a known number, so 2 and 'get' are
// both refused. The last row gives back text where an object is needed.
TEST_F(ServicesTest, ScriptFailuresInTheRequestAreCode10) {
    const std::wstring extras[] = {
        L"function Service_TranslateSendRequest_GetMethod() { return 2; }",
        L"function Service_TranslateSendRequest_GetMethod() { return 'get'; }",
        L"function Service_TranslateSendRequest_BuildRequest() { throw new Error('x'); }",
        L"function Service_TranslateSendRequest_BuildRequestHeaders() { throw new Error('x'); }",
        L"function Service_TranslateSendRequest_GetMethod() { return 1; }\n"
        L"function Service_TranslateSendRequest_BuildRequestPost() { throw new Error('x'); }",
        L"function Service_TranslateBuildResponse(reply) { return reply; }",
    };
    server_.SetReply("/translate", JsonReply(kPlainReply));
    for (const std::wstring& extra : extras) {
        ServiceScriptOptions options;
        options.extra = extra;
        auto service = MakeService(options);
        TranslateData record = Record(L"Hello", 17, 23);
        EXPECT_EQ(service->Translate(&record), services::ResultCode::ScriptError) << extra;
    }
}

TEST_F(ServicesTest, NetworkFailuresHaveTheirOwnCodes) {
    auto service = MakeService();
    TranslateData record = Record(L"Hello", 17, 23);

    networkUp = false;
    // Offline comes from the probe alone; the server is running and would have answered.
    EXPECT_EQ(service->Translate(&record), services::ResultCode::Offline);
    networkUp = true;

    const std::wstring timeout = L"No data returned (Timeout while sending data).";
    const std::wstring closed = L"The service closed the connection.";
    // The 500 row carries a valid translation in its body, which shows that the status is judged
    // before the body is read. The row of spaces is 17 shifted left by 20, which is 17,825,792
    // bytes or 17 MiB, more than the service accepts.
    const struct {
        FakeReply reply;
        services::ResultCode code;
        std::wstring text;
    } replies[] = {
        {Reply(500, ToUtf8(kPlainReply)), services::ResultCode::HttpError,
         L"The service answered with an error (HTTP 500)."},
        {Reply(404, ""), services::ResultCode::HttpError, L"The service answered with an error (HTTP 404)."},
        {Reply(200, ""), services::ResultCode::EmptyTranslation, L"No data returned."},
        {Reply(200, std::string(17u << 20, ' ')), services::ResultCode::UnreadableReply,
         L"The service sent a reply that could not be read."},
        {Behaving(FakeReply::Behaviour::Reset), services::ResultCode::ConnectionClosed, closed},
        {Behaving(FakeReply::Behaviour::NeverAnswer), services::ResultCode::NoReply, timeout},
    };
    // A second service that differs just in sending POST. All the rows run through both, because
    // the two methods should report a failure with the same code and text.
    ServiceScriptOptions post;
    post.extra = L"function Service_TranslateSendRequest_GetMethod() { return 1; }";
    auto poster = MakeService(post);
    net::ConnectionSettings connection = services::GetSettingsCopy().connection;
    connection.timeout = 500;
    testing_support::SetServiceConnection(connection);
    for (TranslateServiceScript* sender : {service.get(), poster.get()}) {
        // Makes the next request open a new connection, so the timeout of 500 applies and not that
        // of a connection opened earlier.
        sender->Disconnect();
        for (const auto& c : replies) {
            server_.SetReply("/translate", c.reply);
            EXPECT_EQ(sender->Translate(&record), c.code) << c.reply.status;
            // Ask for the text right after the call: for an HTTP error it includes the status of
            // the last reply, 500 in one row and 404 in the next.
            EXPECT_EQ(sender->GetErrorText(c.code), c.text) << c.reply.status;
        }
    }

    ServiceScriptOptions badHost;
    // A space cannot be part of a host name, so no connection comes about. As the host is not on
    // this computer, the text is the general one and names no address.
    badHost.host = L"bad host";
    auto unreachable = MakeService(badHost);
    EXPECT_EQ(unreachable->Translate(&record), services::ResultCode::NoConnection);
    EXPECT_EQ(unreachable->GetErrorText(services::ResultCode::NoConnection),
              L"Can't establish an internet connection.");

    // Nobody listening on this computer, for a GET as for a POST: the service is named with its address.
    server_.Stop();
    const std::wstring notAnswering = L"\x201CTest service\x201D does not answer at " + server_.Host() + L".";
    for (TranslateServiceScript* sender : {service.get(), poster.get()}) {
        // Drops the connection left over from the loop above, so the request has to connect anew
        // to the port that is now closed.
        sender->Disconnect();
        EXPECT_EQ(sender->Translate(&record), services::ResultCode::NoConnection);
        EXPECT_EQ(sender->GetErrorText(services::ResultCode::NoConnection), notAnswering);
    }
}

TEST_F(ServicesTest, DisconnectMakesTheNextRequestReconnectWithNewSettings) {
    // Two proxies tell which settings a request was sent with (loopback hosts bypass a proxy).
    FakeHttpServer first;
    FakeHttpServer second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    // A handler rather than a reply for one path: a client sends a proxy the full address instead
    // of the path, and these servers are to answer whatever they get.
    for (FakeHttpServer* proxy : {&first, &second}) {
        proxy->SetHandler([](const testing_support::RecordedRequest&) { return JsonReply(kPlainReply); });
    }
    // Changes the proxy in a copy of the current settings and leaves the rest, such as the
    // timeout, as SetUp made it.
    const auto useProxy = [](const FakeHttpServer& proxy) {
        net::ConnectionSettings connection = services::GetSettingsCopy().connection;
        connection.proxyType = net::ProxyType::Manual;
        connection.host = L"127.0.0.1";
        connection.port = proxy.Port();
        testing_support::SetServiceConnection(connection);
    };
    ServiceScriptOptions options;
    // The .invalid ending is reserved and does not resolve, so a successful answer can only have
    // come through one of the proxies.
    options.host = L"translate.invalid";
    auto service = MakeService(options);
    TranslateData record = Record(L"Hello", 17, 23);

    useProxy(first);
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    useProxy(second);
    // The open connection keeps its settings until it is closed.
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    // The second request still went through the first proxy although the settings already named
    // the other one.
    EXPECT_EQ(first.Requests().size(), 2u);
    EXPECT_TRUE(second.Requests().empty());

    service->Disconnect();
    // Only a request: the next network operation closes and reopens, on its own thread.
    EXPECT_TRUE(service->IsConnected());
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    // Still 2: after Disconnect the third request went to the second proxy and to no other.
    EXPECT_EQ(first.Requests().size(), 2u);
    const auto requests = second.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // WinInet may or may not spell out the default port.
    EXPECT_TRUE(requests[0].target.rfind("http://translate.invalid/translate?", 0) == 0 ||
                requests[0].target.rfind("http://translate.invalid:80/translate?", 0) == 0)
        << requests[0].target;
}

// For a GET the service builds the full address and leaves the fetching to the player, so the
// server sees no request. The result is CantPlayAudio because the test's player returns false.
TEST_F(ServicesTest, ListeningWithGetHandsTheUrlToThePlayer) {
    ServiceScriptOptions options;
    options.play = 0;
    auto service = MakeService(options);
    EXPECT_EQ(service->PlayText(L"Hello world", 17), services::ResultCode::CantPlayAudio);
    EXPECT_EQ(playCalls, 1);
    EXPECT_EQ(playedUrl, L"http://" + server_.Host() + L"/speak?q=Hello%20world&lang=17");
    EXPECT_TRUE(server_.Requests().empty());

    // Without a player the call still ends in code 8.
    services::SetUrlPlayer(nullptr);
    EXPECT_EQ(service->PlayText(L"Hello", 17), services::ResultCode::CantPlayAudio);
}

TEST_F(ServicesTest, ListenUrlKeepsTheSchemeOfTheHost) {
    const struct {
        const wchar_t* host;
        const wchar_t* url;
    } cases[] = {
        {L"speech.example", L"http://speech.example/say?x=1"},
        {L"speech.example:8080", L"http://speech.example:8080/say?x=1"},
        {L"http://speech.example", L"http://speech.example/say?x=1"},
        {L"https://speech.example", L"https://speech.example/say?x=1"},
        {L"https://speech.example:8443", L"https://speech.example:8443/say?x=1"},
    };
    for (const auto& c : cases) {
        ServiceScriptOptions options;
        options.host = c.host;
        options.play = 0;
        auto service = MakeService(options);
        EXPECT_EQ(service->PlayUrl(L"/say?x=1"), services::ResultCode::CantPlayAudio);
        EXPECT_EQ(playedUrl, c.url);
    }
}

// For a POST the service fetches the sound itself and keeps it in the shared audio buffer; the URL
// player is left out, as its count of 0 shows.
TEST_F(ServicesTest, ListeningWithPostDownloadsTheAudio) {
    ServiceScriptOptions options;
    options.play = 0;
    options.extra = L"function Service_PlayText_GetMethod() { return 1; }";
    auto service = MakeService(options);
    // Bytes that are no UTF-8 must arrive unchanged.
    const std::string audio("RIFF\x10\0\0\0WAVEfmt \0\x01\xff\xfe\x80\xc0", 22);
    server_.SetReply("/speak", Reply(200, audio));

    EXPECT_EQ(service->PlayText(L"Gr\xFC\xDF"
                                L"e",
                                23),
              services::ResultCode::CantPlayAudio);
    // The call ends in CantPlayAudio, but the downloaded bytes are in the buffer unchanged, so a
    // failed playback does not throw them away.
    EXPECT_EQ(services::GetAudioBuffer().Copy(), audio);
    EXPECT_EQ(playCalls, 0);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // In the address the two umlaut-word letters are percent-encoded UTF-8, C3 BC and C3 9F; in
    // the body below the same bytes go out as they are.
    EXPECT_EQ(requests[0].Query(), "q=Gr%C3%BC%C3%9Fe&lang=23");
    EXPECT_EQ(requests[0].body, ToUtf8(L"q=Gr\xFC\xDF"
                                       L"e"));

    // Nothing downloaded: code 9.
    server_.SetReply("/speak", Reply(200, ""));
    EXPECT_EQ(service->PlayText(L"Hello", 23), services::ResultCode::AudioUnsupported);
    // The buffer is empty again, so the sound of the earlier call cannot be mistaken for the new
    // one.
    EXPECT_EQ(services::GetAudioBuffer().Size(), 0u);
}

TEST_F(ServicesTest, ListeningChecksCapabilityNetworkAndLanguage) {
    ServiceScriptOptions options;
    options.play = 0;
    options.detect = 0;
    options.extra = L"function Service_IsLanguageSupported(n) { return n != 50; }";
    auto service = MakeService(options);

    EXPECT_EQ(service->PlayText(L"", 17), services::ResultCode::EmptyText);
    // An unsupported language has its own code for listening: AudioUnsupported, not the
    // SourceUnsupported a translation would give.
    EXPECT_EQ(service->PlayText(L"Hola", 50), services::ResultCode::AudioUnsupported);
    networkUp = false;
    EXPECT_EQ(service->PlayText(L"Hola", 17), services::ResultCode::Offline);
    networkUp = true;

    // No language: the service's own detection first.
    server_.SetReply("/detect", Reply(200, "21"));
    EXPECT_EQ(service->PlayText(L"Bonjour", 0), services::ResultCode::CantPlayAudio);
    EXPECT_EQ(playedUrl, L"http://" + server_.Host() + L"/speak?q=Bonjour&lang=21");
    server_.SetReply("/detect", Reply(200, "0"));
    // The detector's 0 is no language, so the call ends there and no address without a usable
    // language reaches the player.
    EXPECT_EQ(service->PlayText(L"Bonjour", 0), services::ResultCode::CantDetect);

    ServiceScriptOptions mute;
    auto silent = MakeService(mute);
    EXPECT_EQ(silent->PlayText(L"Hola", 17), services::ResultCode::NoCapability);
    // Replaces the earlier override, so language support is back to the script's default. Method 3
    // is no known one and gives ScriptError, as an unknown method does for translations.
    options.extra = L"function Service_PlayText_GetMethod() { return 3; }";
    auto odd = MakeService(options);
    EXPECT_EQ(odd->PlayText(L"Hola", 17), services::ResultCode::ScriptError);
}

TEST_F(ServicesTest, ErrorTextsComeFromTheStringTable) {
    ServiceScriptOptions online;
    // A host that is not on this computer, so code 2 gives the general sentence. The texts that
    // name an address are checked at the end.
    online.host = L"translate.example";
    auto service = MakeService(online);
    const struct {
        // Plain numbers, so the table can also hold values without a text of their own: 0, 1 and
        // 21 fall back to "Unknown error.". Nothing has been sent yet, so the texts with a
        // placeholder show its starting value, such as HTTP 0.
        int code;
        const wchar_t* text;
    } cases[] = {
        {0, L"Unknown error."},
        {1, L"Unknown error."},
        {2, L"Can't establish an internet connection."},
        {3, L"Unable to connect to the Internet"},
        {4, L"No data returned (Timeout while sending data)."},
        {5, L"No data returned."},
        {6, L"No data to translate."},
        {7, L"Service doesn't support the requested capability."},
        {8, L"Can't play audio stream."},
        {9, L"Service doesn't support playing audio for this language or text is too long."},
        {10, L"Script service error."},
        {11, L"Can't detect language. Please choose manually."},
        {12, L"Service doesn't support a source language."},
        {13, L"Service doesn't support a destination language."},
        {14, L"The service sent a reply that could not be read."},
        // No reply yet: the status is 0.
        {15, L"The service answered with an error (HTTP 0)."},
        {16,
         L"The service \x201CTest service\x201D stopped responding and is switched off until the program restarts."},
        {17, L"The service closed the connection."},
        {18, L"No text was found in the picture."},
        // No recognition has named a missing pack yet.
        {19, L"Text recognition has no pack for this language: install ."},
        {20, L"The picture is too large to read its text."},
        {21, L"Unknown error."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service->GetErrorText(static_cast<services::ResultCode>(c.code)), c.text) << c.code;
    }
    // A service on this computer that cannot be reached is named, with where it was looked for.
    for (const auto& [host, address] :
         {std::pair{L"http://localhost", L"localhost:80"}, std::pair{L"127.0.0.1:2737", L"127.0.0.1:2737"}}) {
        ServiceScriptOptions local;
        local.host = host;
        EXPECT_EQ(MakeService(local)->GetErrorText(services::ResultCode::NoConnection),
                  std::wstring(L"\x201CTest service\x201D does not answer at ") + address + L".")
            << ToUtf8(host);
    }
}

} // namespace
