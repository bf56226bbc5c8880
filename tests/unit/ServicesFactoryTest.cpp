/*
 * Exercises the services factory against script folders that the tests write into a temporary
 * directory, with local fake HTTP servers as the services' far end. The fixture points the factory
 * at that directory. The tests write Core.js and some Service.js files, load or start the factory,
 * and then check its list, current service, delegates, notices and error texts. Scripts must be on
 * disk before a load, and a changed script counts only after the next one. The network probe, the
 * URL player and the settings are shared by the whole process, so what one test leaves in them can
 * reach another.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "controls/LanguageList.h"
#include "languages/Languages.h"
#include "services/AudioHandOff.h"
#include "services/NetworkProbe.h"
#include "services/ServiceFallback.h"
#include "services/ServicesFactory.h"
#include "services/TranslateServiceScript.h"
#include "settings/Settings.h"
#include "support/FakeHttpServer.h"
#include "support/ServiceFixtures.h"
#include "support/TempFolder.h"

using services::ITranslateService;
using services::ServicesFactory;
using services::TranslateData;
using services::TranslateServiceScript;
using testing_support::ServiceScriptOptions;
using testing_support::TestCoreScript;
using testing_support::TestServiceScript;
using testing_support::WriteUtf8File;

namespace {

// Used as the network probe, so results do not depend on whether the machine running the tests is
// online.
bool AlwaysUp() {
    return true;
}

// Several observers can share one log, so the log shows the order in which they were called as
// well as how often. The log is held by reference and must outlive the observer.
class RecordingObserver : public services::ServicesFactoryObserver {
public:
    RecordingObserver(std::vector<char>& log, char name) : log_(log), name_(name) {}
    void OnServiceChanged() override {
        // The name is recorded before the callback runs, so the call is logged even when the
        // callback changes the registrations.
        log_.push_back(name_);
        if (onChange) {
            onChange();
        }
    }

    // Empty by default. A test sets it to act on the factory in the middle of a notification.
    std::function<void()> onChange;

private:
    std::vector<char>& log_;
    char name_;
};

class ServicesFactoryTest : public testing::Test {
protected:
    // Only works out the path of the Services folder and does not create it.
    // StartUpErrorsNameTheirCause relies on that for its first error; elsewhere the folder appears
    // when the first script is written.
    void SetUp() override {
        services_ = root_.File(L"Services");
        factory_.SetServicesFolder(services_);
        services::SetNetworkProbe(&AlwaysUp);
        net::ConnectionSettings connection;
        connection.timeout = 5000;
        // A direct connection keeps a proxy set up on the machine from standing between the
        // services and the local fake servers.
        connection.proxyType = net::ProxyType::Direct;
        testing_support::SetServiceConnection(connection);
    }

    // The services go first, while the probe they were started with is still installed. The probe
    // is process-wide, so it has to be taken out again after each test.
    void TearDown() override {
        factory_.DestroyServices();
        services::SetNetworkProbe(nullptr);
    }

    // Calling it again replaces the core script on disk. An ASSERT in a helper like this ends only
    // the helper: the test is marked as failed but carries on with its next statement.
    void WriteCore(const std::wstring& text = TestCoreScript()) {
        ASSERT_TRUE(WriteUtf8File(services_ + L"\\Core.js", text));
    }

    void WriteService(const std::wstring& folder, const ServiceScriptOptions& options) {
        WriteServiceText(folder, TestServiceScript(options));
    }

    // The folder name matters beyond the path: folders are read in name order, which decides the
    // first list order and who wins a shared id, and notices call a refused service by its folder.
    void WriteServiceText(const std::wstring& folder, const std::wstring& text) {
        ASSERT_TRUE(WriteUtf8File(services_ + L"\\" + folder + L"\\Service.js", text));
    }

    // For translate, detect and play, 0 means that the script does the work itself, and a positive
    // number is the id of the service it hands the work to. A translate of -1 means no translation
    // at all. Fields left alone give a visible service that translates by itself and does not
    // detect.
    static ServiceScriptOptions Options(int id, const std::wstring& name = L"Service") {
        ServiceScriptOptions options;
        options.id = id;
        options.name = name;
        return options;
    }

    // The ids come in list order, so a comparison with it checks the order as well as which
    // services are there.
    std::vector<int> Ids() const {
        std::vector<int> ids;
        for (ITranslateService* service : factory_.Services()) {
            ids.push_back(service->GetId());
        }
        return ids;
    }

    // Members are destroyed in reverse order: the factory goes before the temporary folder that
    // holds its scripts, and the settings guard goes last.
    testing_support::SettingsCopyGuard guard_;
    testing_support::TempFolder root_;
    std::wstring services_;
    ServicesFactory factory_;
};

// Each stage removes the cause of the failure before it and runs into the next: no folder, no
// Core.js, a Core.js that does not parse, one that throws, and finally no service that could be
// used.
TEST_F(ServicesFactoryTest, StartUpErrorsNameTheirCause) {
    EXPECT_FALSE(factory_.LoadServices());
    EXPECT_EQ(factory_.InitializationError(), L"Services' directory doesn't exist: " + services_);

    WriteService(L"one", Options(1));
    EXPECT_FALSE(factory_.LoadServices());
    EXPECT_EQ(factory_.InitializationError(), L"Failed to read scripts core file.");

    // The parameter list is never closed, so the script does not parse. That gives the same
    // message as a missing file.
    WriteCore(L"function Core_GetVersion( { return 1; }");
    EXPECT_FALSE(factory_.LoadServices());
    EXPECT_EQ(factory_.InitializationError(), L"Failed to read scripts core file.");

    // This one parses and fails only when called, so the message can name the function and carry
    // the script's own words.
    WriteCore(L"function Core_GetVersion() { throw new Error('core is broken'); }");
    EXPECT_FALSE(factory_.LoadServices());
    const std::wstring& error = factory_.InitializationError();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The script engine's wording after the prefix is left open, apart from the thrown text
    // checked next.
    EXPECT_EQ(error.rfind(L"Called function: Core_GetVersion\n\n", 0), 0u) << error;
    EXPECT_NE(error.find(L"core is broken"), std::wstring::npos) << error;

    WriteCore();
    ServiceScriptOptions hidden = Options(1);
    hidden.visible = L"false";
    WriteService(L"one", hidden);
    // Service 1 translates but is hidden, and service 2 is visible but does not translate. Neither
    // is both, so start-up has nothing to offer.
    ServiceScriptOptions mute = Options(2);
    mute.translate = -1;
    WriteService(L"two", mute);
    EXPECT_FALSE(factory_.LoadServices());
    EXPECT_EQ(factory_.InitializationError(), L"Translation services weren't found.");
    EXPECT_FALSE(factory_.StartServices());
    EXPECT_EQ(factory_.InitializationError(), L"Translation services weren't found.");
    // A failed start leaves an empty list, even though both scripts could be run.
    EXPECT_TRUE(factory_.Services().empty());
    EXPECT_EQ(factory_.CurrentService(), nullptr);
}

// Four things here must not become services: a folder without Service.js, a script that does not
// parse, a script that throws while it sets up, and a Service.js lying directly in the Services
// folder. None of them makes the load fail; services 3 and 7 remain, in folder order.
TEST_F(ServicesFactoryTest, ScanSkipsFoldersThatDoNotMakeAService) {
    WriteCore();
    WriteService(L"a", Options(3, L"Three"));
    ASSERT_TRUE(WriteUtf8File(services_ + L"\\b\\Readme.txt", L"no script here"));
    WriteServiceText(L"c", L"function Service_GetId( { return 4; }");
    ServiceScriptOptions nameless = Options(5);
    // The script declares Service_GetName a second time, and in JavaScript the last declaration of
    // a function wins. It therefore parses and gives an id, but fails when asked for its name.
    nameless.extra = L"function Service_GetName() { throw new Error('x'); }";
    WriteService(L"d", nameless);
    WriteService(L"e", Options(7, L"Seven"));
    ASSERT_TRUE(WriteUtf8File(services_ + L"\\Service.js", TestServiceScript(Options(8))));

    ASSERT_TRUE(factory_.LoadServices()) << factory_.InitializationError();
    EXPECT_TRUE(factory_.InitializationError().empty());
    EXPECT_EQ(Ids(), (std::vector<int>{3, 7}));
    auto* seven = dynamic_cast<TranslateServiceScript*>(factory_.FindService(7));
    ASSERT_NE(seven, nullptr);
    // The folder is kept as a full path with a trailing backslash, so file names can be appended
    // directly.
    EXPECT_EQ(seven->GetFolder(), services_ + L"\\e\\");

    // Loading again starts from an empty list.
    ASSERT_TRUE(factory_.LoadServices());
    EXPECT_EQ(Ids(), (std::vector<int>{3, 7}));
}

// Folder a is read before folder b, so First keeps id 3 and Second is refused. The load still
// succeeds, and the clash is reported only as a notice.
TEST_F(ServicesFactoryTest, ASecondFolderWithAnIdIsRefusedAndNamed) {
    WriteCore();
    WriteService(L"a", Options(3, L"First"));
    WriteService(L"b", Options(3, L"Second"));
    WriteService(L"c", Options(4, L"Third"));
    ASSERT_TRUE(factory_.LoadServices());
    EXPECT_EQ(Ids(), (std::vector<int>{3, 4}));
    ASSERT_NE(factory_.FindService(3), nullptr);
    EXPECT_EQ(factory_.FindService(3)->GetName(), L"First");
    // The refused service appears by its folder, b, and the holder of the id by its service name,
    // First. The literals are split because a hex escape takes in every hex digit after it: \x201C
    // followed directly by b would be read as one number, 201CB.
    EXPECT_EQ(factory_.LoadNotices(), (std::vector<std::wstring>{L"Skipped \x201C"
                                                                 L"b\x201D: id 3 is already used by \x201C"
                                                                 L"First\x201D."}));
    // Starts with a value so that the test can tell an output that was written from one left
    // alone. An unknown id must clear the name, not leave the last one in it.
    std::wstring name = L"stale";
    EXPECT_TRUE(factory_.GetServiceName(3, name));
    EXPECT_EQ(name, L"First");
    EXPECT_FALSE(factory_.GetServiceName(42, name));
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(factory_.FindService(42), nullptr);
}

TEST_F(ServicesFactoryTest, AServiceThatStopsRespondingWhileItSetsUpIsLeftOut) {
    // The short limit keeps the endless loops from holding up the test. It has to last until the
    // end, because a second service and then Core.js loop as well.
    const testing_support::ScriptTimeLimit limit(400);
    WriteCore();
    ServiceScriptOptions loops = Options(3, L"Loops");
    loops.extra = L"function Service_GetName() { while (true) {} }";
    WriteService(L"a", loops);
    WriteService(L"b", Options(4, L"Works"));
    ASSERT_TRUE(factory_.StartServices());
    EXPECT_EQ(Ids(), (std::vector<int>{4}));
    EXPECT_EQ(factory_.LoadNotices(),
              (std::vector<std::wstring>{L"The service \x201C"
                                         L"a\x201D stopped responding and is switched off until "
                                         L"the program restarts."}));

    // The folder stays off for the rest of the run, even with another script in it, and says so again.
    WriteService(L"a", Options(6, L"Fixed"));
    ASSERT_TRUE(factory_.StartServices());
    EXPECT_EQ(Ids(), (std::vector<int>{4}));
    EXPECT_EQ(factory_.LoadNotices().size(), 1u);

    // A current service that stops later gives way to the first usable one, and the observers hear of it.
    ServiceScriptOptions laterLoops = Options(5, L"Later");
    // Only building the request loops, so this service sets up normally and stops at its first
    // translation.
    laterLoops.extra = L"function Service_TranslateSendRequest_BuildRequest() { while (true) {} }";
    // Folder 0 sorts before a and b, which puts service 5 first in the list and so makes it the
    // current one.
    WriteService(L"0", laterLoops);
    ASSERT_TRUE(factory_.StartServices());
    ASSERT_EQ(factory_.CurrentService()->GetId(), 5);
    // While the current service still responds there is nothing to replace, and the call reports
    // that with false.
    EXPECT_FALSE(factory_.ReplaceStoppedCurrent());
    std::vector<char> log;
    RecordingObserver observer(log, 'O');
    factory_.Register(&observer);
    TranslateData record;
    record.text = L"Hello";
    record.sourceLang = 17;
    record.translationLang = 23;
    EXPECT_EQ(factory_.CurrentService()->Translate(&record), services::ResultCode::StoppedResponding);
    EXPECT_TRUE(factory_.ReplaceStoppedCurrent());
    EXPECT_EQ(factory_.CurrentService()->GetId(), 4);
    // The stop and the replacement together produce one notification.
    EXPECT_EQ(log, std::vector<char>{'O'});
    // The observer is a local variable and is destroyed before the fixture's factory, so it has to
    // be unregistered before the test ends.
    factory_.Unregister(&observer);

    // Core.js itself: no service starts, and the message says why.
    WriteCore(L"function Core_GetVersion() { while (true) {} }");
    // With the core stopped there is no list to attach a notice to, so the same sentence arrives
    // as the initialization error, with Core.js where a folder name would stand.
    EXPECT_FALSE(factory_.StartServices());
    EXPECT_EQ(factory_.InitializationError(),
              L"The service \x201C"
              L"Core.js\x201D stopped responding and is switched off until the program restarts.");
}

// Service 4 stands before service 6 but can translate only once its delegate is known. If the
// current service were chosen before the delegates were resolved, 6 would be picked; the expected
// answer is 4. Hidden service 2 is passed over although it comes first.
TEST_F(ServicesFactoryTest, StartUpResolvesDelegatesBeforeChoosingTheCurrentService) {
    testing_support::FakeHttpServer server;
    ASSERT_TRUE(server.Start());
    testing_support::FakeReply reply;
    reply.body = R"({"translation":"Hallo","sourceLang":17,"translationLang":23,"romanization":""})";
    server.SetReply("/translate", reply);

    WriteCore();
    ServiceScriptOptions hidden = Options(2);
    hidden.visible = L"false";
    WriteService(L"a", hidden);
    // Translates through service 6, which translates by itself.
    ServiceScriptOptions borrower = Options(4);
    borrower.translate = 6;
    // Names under .invalid are reserved and never resolve. A request sent to the borrower's own
    // host would fail, so a success shows that the delegate's host was used.
    borrower.host = L"borrower.invalid";
    WriteService(L"b", borrower);
    ServiceScriptOptions worker = Options(6);
    worker.host = server.Host();
    WriteService(L"c", worker);
    // Service 4 only borrows the capability, so it cannot lend it.
    ServiceScriptOptions chain = Options(8);
    chain.translate = 4;
    WriteService(L"d", chain);

    ASSERT_TRUE(factory_.StartServices()) << factory_.InitializationError();
    ITranslateService* current = factory_.CurrentService();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetId(), 4);
    EXPECT_EQ(current->GetDelegate(services::CapabilityTranslate), factory_.FindService(6));
    EXPECT_EQ(current->GetDelegate(services::CapabilityDetectLanguage), nullptr);
    // Service 8 names 4, and 4 names 6. The chain is not followed to its end: 8 is left without
    // the capability instead of getting 6 as its delegate.
    EXPECT_FALSE(factory_.FindService(8)->HasCapability(services::CapabilityTranslate));
    EXPECT_EQ(factory_.FindService(8)->GetDelegate(services::CapabilityTranslate), nullptr);

    TranslateData record;
    record.text = L"Hello";
    record.sourceLang = 17;
    record.translationLang = 23;
    ASSERT_EQ(current->Translate(&record), services::ResultCode::Success);
    EXPECT_EQ(record.translation, L"Hallo");
    // The record carries the id of the service that did the work, 6, and not that of the one that
    // was asked, 4.
    EXPECT_EQ(record.serviceId, 6);
    // The source language was given, so no detection was needed and the translation is the only
    // request.
    EXPECT_EQ(server.Requests().size(), 1u);
}

// Kept at namespace scope because the plain function that fills it has no object of its own to
// write to. It keeps its contents between uses, so clear it first.
std::vector<std::wstring> playedUrls;

// Returning true counts as having played, so PlayText can report success without any sound or
// request.
bool RecordPlayed(const std::wstring& url) {
    playedUrls.push_back(url);
    return true;
}

// One service hands translation, detection and listening to another. Each part shows that the work
// happens at the lender while the caller deals only with the borrower, failures and their texts
// included.
TEST_F(ServicesFactoryTest, DelegatesPassFailuresThroughAndDoTheirPartOfTheWork) {
    testing_support::FakeHttpServer server;
    ASSERT_TRUE(server.Start());
    server.SetReply("/translate", testing_support::FakeReply{503, {}, "busy"});
    server.SetReply("/detect", testing_support::FakeReply{200, {}, "23"});

    WriteCore();
    // Hands all three to service 6, which does them itself on the server.
    ServiceScriptOptions borrower = Options(4, L"Borrower");
    borrower.translate = 6;
    borrower.detect = 6;
    borrower.play = 6;
    borrower.host = L"borrower.invalid";
    WriteService(L"a", borrower);
    ServiceScriptOptions lender = Options(6, L"Lender");
    lender.detect = 0;
    lender.play = 0;
    lender.host = server.Host();
    WriteService(L"b", lender);
    ASSERT_TRUE(factory_.StartServices()) << factory_.InitializationError();
    ITranslateService* service = factory_.FindService(4);
    ASSERT_NE(service, nullptr);

    // The delegate's failure comes back unchanged, with its own words.
    TranslateData record;
    record.text = L"Hello";
    record.sourceLang = 17;
    record.translationLang = 23;
    EXPECT_EQ(service->Translate(&record), services::ResultCode::HttpError);
    // The text is asked of the borrower, yet the 503 came from the lender's server: the details of
    // a delegate's failure have to travel back with the result code.
    EXPECT_EQ(service->GetErrorText(services::ResultCode::HttpError),
              L"The service answered with an error (HTTP 503).");

    // Listening goes to the delegate's host.
    playedUrls.clear();
    // The player is process-wide, so it is put back to nullptr straight after the one call that
    // needs it.
    services::SetUrlPlayer(&RecordPlayed);
    EXPECT_EQ(service->PlayText(L"Hello", 17), services::ResultCode::Success);
    services::SetUrlPlayer(nullptr);
    ASSERT_EQ(playedUrls.size(), 1u);
    EXPECT_EQ(playedUrls[0], L"http://" + server.Host() + L"/speak?q=Hello&lang=17");

    // With Russian in the pair, Cyrillic text needs no detection at all, not even the delegate's.
    testing_support::SetServicePair(17, 46);
    // The failed translation above has already reached the server, so the checks below compare
    // with this count and not with zero.
    const size_t before = server.Requests().size();
    int language = 0;
    EXPECT_EQ(service->DetectLanguage(L"\x41F\x440\x438\x432\x435\x442", language), services::ResultCode::Success);
    EXPECT_EQ(language, 46);
    EXPECT_EQ(server.Requests().size(), before);
    // Other text goes to the delegate.
    EXPECT_EQ(service->DetectLanguage(L"Hallo Welt", language), services::ResultCode::Success);
    EXPECT_EQ(language, 23);
    EXPECT_EQ(server.Requests().size(), before + 1);

    // The delegate out of reach: a translation that has to detect first says which service did not answer
    // and where, not that the language could not be told.
    server.Stop();
    // 1 stands for Auto-Detect, so detection is the first step to meet the stopped server. Its
    // failure becomes the result of the translation.
    record.sourceLang = 1;
    EXPECT_EQ(service->Translate(&record), services::ResultCode::NoConnection);
    // The borrower was asked, but the message names Lender and its host, since that is the server
    // that gave no answer.
    EXPECT_EQ(service->GetErrorText(services::ResultCode::NoConnection),
              L"\x201CLender\x201D does not answer at " + server.Host() + L".");
}

// The two scripts refuse different languages, so each answer shows whose table was used: service 3
// refuses 23 and service 4 refuses 50. Service 3 accepts 50 although its detector does not,
// because delegating detection does not delegate the question of which languages it can translate.
TEST_F(ServicesFactoryTest, DelegatedDetectionStillAsksTheServiceWhichLanguagesItHas) {
    WriteCore();
    ServiceScriptOptions borrower = Options(3);
    borrower.detect = 4;
    borrower.extra = L"function Service_IsLanguageSupported(n) { return n != 23; }";
    WriteService(L"a", borrower);
    ServiceScriptOptions lender = Options(4);
    lender.detect = 0;
    lender.extra = L"function Service_IsLanguageSupported(n) { return n != 50; }";
    WriteService(L"b", lender);
    ASSERT_TRUE(factory_.StartServices());
    const ITranslateService* service = factory_.FindService(3);
    ASSERT_NE(service, nullptr);
    ASSERT_EQ(service->GetDelegate(services::CapabilityDetectLanguage), factory_.FindService(4));
    EXPECT_FALSE(service->IsLanguageSupported(23));
    EXPECT_TRUE(service->IsLanguageSupported(50));
    EXPECT_TRUE(service->IsLanguageSupported(17));
    EXPECT_FALSE(factory_.FindService(4)->IsLanguageSupported(50));
}

// Walks through the outcomes of detection in turn: the service's own detector fails and another
// helps, it answers but cannot tell, all detectors fail, and the connection is cut. Both servers
// count requests from the start of the test, so the expected numbers build on each other.
TEST_F(ServicesFactoryTest, ASourceTheServiceCannotDetectIsAskedOfTheNextDetectorThatWorks) {
    // The current service translates but its server has no detection (HTTP 400),
    // as a translation server without language identification answers.
    testing_support::FakeHttpServer own;
    ASSERT_TRUE(own.Start());
    own.SetReply("/translate",
                 testing_support::FakeReply{
                     200, {}, R"({"translation":"Hola","sourceLang":0,"translationLang":0,"romanization":""})"});
    own.SetReply("/detect", testing_support::FakeReply{400, {}, "{\"message\":\"not available\"}"});
    testing_support::FakeHttpServer other;
    ASSERT_TRUE(other.Start());
    other.SetReply("/detect", testing_support::FakeReply{200, {}, "17"});

    WriteCore();
    ServiceScriptOptions current = Options(5, L"Local");
    current.detect = 0;
    current.host = own.Host();
    WriteService(L"a", current);
    ServiceScriptOptions detector = Options(6, L"Detector");
    detector.detect = 0;
    detector.host = other.Host();
    WriteService(L"b", detector);
    // Detects through service 6: asking it would only ask service 6 again.
    ServiceScriptOptions borrower = Options(7, L"Borrower");
    borrower.detect = 6;
    WriteService(L"c", borrower);
    // Not offered as a translator: never asked.
    ServiceScriptOptions hidden = Options(8, L"Hidden");
    hidden.detect = 0;
    hidden.visible = L"false";
    // Shares Detector's server, so a question put to this hidden service would show up as an extra
    // request there.
    hidden.host = other.Host();
    WriteService(L"d", hidden);
    ASSERT_TRUE(factory_.StartServices()) << factory_.InitializationError();
    ITranslateService* service = factory_.FindService(5);
    ASSERT_NE(service, nullptr);

    TranslateData record;
    record.text = L"Good morning";
    record.sourceLang = 1; // Auto-Detect
    record.translationLang = 50;
    ASSERT_EQ(service->Translate(&record), services::ResultCode::Success);
    // The translation reply gives 0 as its source language, so 17 can only have come from the
    // other server's detection.
    EXPECT_EQ(record.sourceLang, 17);
    EXPECT_EQ(record.translation, L"Hola");
    EXPECT_EQ(service->DetectionNote(),
              L"Local could not detect the language (The service answered with an error (HTTP 400).); Detector "
              L"detected it.");
    EXPECT_EQ(other.Requests().size(), 1u);

    // A detector that answers but cannot tell the language is believed: nobody else is asked.
    own.SetReply("/detect", testing_support::FakeReply{200, {}, "0"});
    // A fresh record drops the 17 that the last call wrote into it. Otherwise this call would
    // start with a known source and detect nothing.
    record = TranslateData();
    record.text = L"12345";
    record.sourceLang = 1;
    record.translationLang = 50;
    EXPECT_EQ(service->Translate(&record), services::ResultCode::CantDetect);
    // The note belongs to the latest translation alone, so the sentence from the call before must
    // be gone.
    EXPECT_EQ(service->DetectionNote(), L"");
    EXPECT_EQ(other.Requests().size(), 1u);

    // When every detector fails the user learns that too, and the result stays "can't detect".
    own.SetReply("/detect", testing_support::FakeReply{503, {}, "busy"});
    other.SetReply("/detect", testing_support::FakeReply{500, {}, "down"});
    record = TranslateData();
    record.text = L"Good morning";
    record.sourceLang = 1;
    record.translationLang = 50;
    EXPECT_EQ(service->Translate(&record), services::ResultCode::CantDetect);
    EXPECT_EQ(service->DetectionNote(),
              L"Local could not detect the language (The service answered with an error (HTTP 503).), and no other "
              L"service could.");
    // One more than before, for Detector. Had Borrower been asked as well, it would have gone
    // through service 6 to this same server, and Hidden would have added another.
    EXPECT_EQ(other.Requests().size(), 2u);

    // A detector that cut the connection could not be reached: the others see the text only when the
    // settings let other services stand in.
    testing_support::FakeReply reset;
    reset.behaviour = testing_support::FakeReply::Behaviour::Reset;
    own.SetReply("/detect", reset);
    other.SetReply("/detect", testing_support::FakeReply{200, {}, "17"});
    // The order matters for the counts. Without fallback the other server stays at 2 requests and
    // the cut connection is the result; with it, Detector is asked, which makes 3, and the
    // translation succeeds.
    for (const bool fallback : {false, true}) {
        // The copy is read, changed in one field and written back whole, so the other settings
        // keep their values.
        services::SettingsCopy values = services::GetSettingsCopy();
        values.fallbackToOtherServices = fallback;
        services::SetSettingsCopy(values);
        record = TranslateData();
        record.text = L"Good morning";
        record.sourceLang = 1;
        record.translationLang = 50;
        EXPECT_EQ(service->Translate(&record),
                  fallback ? services::ResultCode::Success : services::ResultCode::ConnectionClosed);
        EXPECT_EQ(other.Requests().size(), fallback ? 3u : 2u);
    }
}

// The services that stand in for one that cannot be reached: visible, translating, enabled, taking the
// languages, in list order, and none that would translate through the one that failed.
TEST_F(ServicesFactoryTest, FallbackServicesAreTheOtherEnabledTranslatorsThatTakeTheLanguages) {
    WriteCore();
    // The service name doubles as the folder name, and the leading letters make the folders load
    // in the order of the ids, 1 to 9.
    const auto add = [&](const std::wstring& name, int id, int translate, const std::wstring& visible) {
        ServiceScriptOptions options = Options(id, name);
        options.translate = translate;
        options.visible = visible;
        if (id == 9) {
            options.detect = 0; // a service that detects has a table of its languages
            options.extra = L"function Service_IsLanguageSupported(n) { return n != 50; }";
        }
        WriteService(name, options);
    };
    add(L"A current", 1, 0, L"true");
    add(L"B hidden", 2, 0, L"false");
    add(L"C no translation", 3, -1, L"true");
    add(L"D disabled", 4, 0, L"true");
    add(L"E plain", 5, 0, L"true");
    add(L"F through E", 6, 5, L"true");
    add(L"G plain", 7, 0, L"true");
    add(L"H through A", 8, 1, L"true");
    add(L"I without Spanish", 9, 0, L"true");
    ASSERT_TRUE(factory_.StartServices()) << factory_.InitializationError();
    // Each listed id is swapped into its place: 1 to 9 becomes 7, 1, 6, 4, 5, 3, 2, 8, 9. The
    // expected lists below follow this order, not that of the ids.
    factory_.ApplyServicesOrder({7, 1, 6});

    const std::vector<int> disabled{4};
    const auto ids = [](const std::vector<ITranslateService*>& list) {
        std::vector<int> result;
        for (const ITranslateService* service : list) {
            result.push_back(service->GetId());
        }
        return result;
    };
    const ITranslateService* current = factory_.FindService(1);
    ASSERT_NE(current, nullptr);
    // For the first row, the order 7, 1, 6, 4, 5, 3, 2, 8, 9 loses 1 (failed), 4 (disabled), 3 (no
    // translation), 2 (hidden) and 8 (translates through 1), which leaves 7, 6, 5, 9. Service 9
    // drops out as soon as 50 is the source or the target. A source of 1 or 0 names no language,
    // so it rules nobody out.
    const struct {
        const ITranslateService* failed;
        int source;
        int target;
        std::vector<int> expected;
    } cases[] = {
        {current, 1, 1, {7, 6, 5, 9}},
        {current, 17, 50, {7, 6, 5}},
        {current, 50, 17, {7, 6, 5}},
        {current, 0, 17, {7, 6, 5, 9}},
        // Whichever service failed is the one left out, with those that translate through it.
        {factory_.FindService(7), 1, 1, {1, 6, 5, 8, 9}},
        {factory_.FindService(5), 1, 1, {7, 1, 8, 9}},
        {factory_.FindService(6), 1, 1, {7, 1, 8, 9}},
    };
    // What counts is who does the translating. When 6 fails, 5 is left out with it, because 5 does
    // the work for 6; when 5 fails, 6 goes for the same reason.
    for (const auto& c : cases) {
        EXPECT_EQ(ids(services::FallbackServices(factory_, disabled, c.failed, c.source, c.target)), c.expected)
            << c.failed->GetId() << " " << c.source << " " << c.target;
    }

    // The result codes are checked by number: 2, 3, 4 and 17 count as connection failures, and the
    // others up to 18 do not. Renumbering the enumeration means changing this test too.
    for (int code = 0; code <= 18; ++code) {
        EXPECT_EQ(services::IsConnectionFailure(static_cast<services::ResultCode>(code)),
                  (code >= 2 && code <= 4) || code == 17)
            << code;
    }
}

TEST_F(ServicesFactoryTest, OrderIsAppliedByPairwiseSwaps) {
    WriteCore();
    WriteService(L"s1", Options(3));
    WriteService(L"s2", Options(7));
    WriteService(L"s3", Options(5));
    WriteService(L"s4", Options(9));
    ASSERT_TRUE(factory_.LoadServices());
    ASSERT_EQ(Ids(), (std::vector<int>{3, 7, 5, 9}));

    // A list of unknown ids and an empty list both leave the order as it was.
    factory_.ApplyServicesOrder({100, 200});
    EXPECT_EQ(Ids(), (std::vector<int>{3, 7, 5, 9}));
    factory_.ApplyServicesOrder({});
    EXPECT_EQ(Ids(), (std::vector<int>{3, 7, 5, 9}));
    // From 3, 7, 5, 9: 5 swaps with 3 to give 5, 7, 3, 9, then 3 swaps with 7 to give 5, 3, 7, 9,
    // and 7 is already in place. Service 9, which is not listed, stays last.
    factory_.ApplyServicesOrder({5, 3, 7});
    EXPECT_EQ(Ids(), (std::vector<int>{5, 3, 7, 9}));
    // Only as many ids as there are services count, and an unknown id holds its position.
    factory_.ApplyServicesOrder({9, 100, 3, 5, 7, 11});
    EXPECT_EQ(Ids(), (std::vector<int>{9, 7, 3, 5}));
}

TEST_F(ServicesFactoryTest, SelectingNotifiesOnlyRealChanges) {
    WriteCore();
    WriteService(L"a", Options(3));
    ServiceScriptOptions hidden = Options(5);
    hidden.visible = L"false";
    WriteService(L"b", hidden);
    WriteService(L"c", Options(7));
    ASSERT_TRUE(factory_.StartServices());
    ASSERT_EQ(factory_.CurrentService()->GetId(), 3);

    std::vector<char> log;
    RecordingObserver first(log, 'A');
    RecordingObserver second(log, 'B');
    factory_.Register(&first);
    factory_.Register(&second);

    // Selecting the service that is already current succeeds without telling anyone.
    EXPECT_TRUE(factory_.SelectService(3));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(factory_.SelectService(7));
    // Observers are called in the order in which they registered.
    EXPECT_EQ(log, (std::vector<char>{'A', 'B'}));
    EXPECT_EQ(factory_.CurrentService()->GetId(), 7);

    // A hidden service is refused outright: the current one stays and nobody is notified. An
    // unknown id, tried below, is treated differently.
    EXPECT_FALSE(factory_.SelectService(5));
    EXPECT_EQ(factory_.CurrentService()->GetId(), 7);
    EXPECT_EQ(log.size(), 2u);

    factory_.Unregister(&second);
    EXPECT_TRUE(factory_.SelectService(42)); // unknown: the first usable one
    EXPECT_EQ(factory_.CurrentService()->GetId(), 3);
    // Only A is added. Falling back from 7 to 3 is a real change, but B was no longer registered.
    EXPECT_EQ(log, (std::vector<char>{'A', 'B', 'A'}));

    // One observer removing a later one while being told: the removed one, which may be gone, is not called.
    factory_.Register(&second);
    first.onChange = [&] { factory_.Unregister(&second); };
    EXPECT_TRUE(factory_.SelectService(7));
    // A is called and takes B out, so the fourth entry is A and no B follows. The loop over the
    // observers has to cope with its list changing under it.
    EXPECT_EQ(log, (std::vector<char>{'A', 'B', 'A', 'A'}));
    factory_.Unregister(&first);

    factory_.DestroyServices();
    EXPECT_TRUE(factory_.Services().empty());
    EXPECT_EQ(factory_.CurrentService(), nullptr);
    // With no services left there is no first usable one to fall back to, so selecting fails.
    EXPECT_FALSE(factory_.SelectService(3));
}

// Loads a single script into an object that the caller owns. The name must be that of a folder
// directly inside Services, and anything with a path in it is refused even when a script exists
// there.
TEST_F(ServicesFactoryTest, LoadsOneFolderByPlainNameOnly) {
    WriteCore();
    WriteService(L"Spell", Options(1, L"Spell"));
    // There is a working script in this folder, so the refusals of Spell\Nested and Spell/Nested
    // below come from the form of the name and not from a missing file.
    WriteService(L"Spell\\Nested", Options(2, L"Nested"));
    // A script outside the services folder, which a name with a path must not reach.
    ASSERT_TRUE(WriteUtf8File(root_.File(L"Outside\\Service.js"), TestServiceScript(Options(66, L"Outside"))));

    TranslateServiceScript service;
    ASSERT_TRUE(factory_.LoadServiceFromFolder(service, L"Spell")) << service.ScriptErrorText();
    EXPECT_EQ(service.GetName(), L"Spell");
    EXPECT_EQ(service.GetFolder(), services_ + L"\\Spell\\");
    // The loaded service belongs to the caller and does not join the factory's list.
    EXPECT_TRUE(factory_.Services().empty());

    // Covers the empty name, the two dot names, both kinds of slash and C:Outside, which Windows
    // reads as a path relative to the current folder of drive C. Missing is a proper name without
    // a folder behind it.
    for (const wchar_t* name : {L"", L".", L"..", L"..\\Outside", L"../Outside", L"Spell\\Nested", L"Spell/Nested",
                                L"C:Outside", L"Missing"}) {
        EXPECT_FALSE(factory_.LoadServiceFromFolder(service, name)) << name;
        // The same object is used throughout, so this also shows that a failed load clears what an
        // earlier load had put in it.
        EXPECT_TRUE(service.GetName().empty()) << name;
    }

    // The core script is read for each load. Once it is gone, even Spell, which loaded a moment
    // ago, fails.
    ASSERT_TRUE(DeleteFileW((services_ + L"\\Core.js").c_str()));
    EXPECT_FALSE(factory_.LoadServiceFromFolder(service, L"Spell"));
}

// What a translation sees of the services with `ids`: each one's id, folder,
// capabilities and delegates; then the current service.
std::wstring DescribeServices(const ServicesFactory& factory, const std::vector<int>& ids) {
    std::wstring text;
    for (int id : ids) {
        const ITranslateService* service = factory.FindService(id);
        if (service == nullptr) {
            text += std::to_wstring(id) + L" missing\n";
            continue;
        }
        // The cast to a reference throws if a service is not a script service, so a wrong type
        // fails the test instead of going unnoticed.
        text += std::to_wstring(id) + L" " + dynamic_cast<const TranslateServiceScript&>(*service).GetFolder();
        for (uint32_t bit : {services::CapabilityTranslate, services::CapabilityDetectLanguage,
                             services::CapabilityPlayText, services::CapabilityRomanization}) {
            text += service->HasCapability(bit) ? L" +" : L" -";
            if (const ITranslateService* other = service->GetDelegate(bit)) {
                text += std::to_wstring(other->GetId());
            }
        }
        text += L"\n";
    }
    const ITranslateService* current = factory.CurrentService();
    return text + L"current " + (current != nullptr ? std::to_wstring(current->GetId()) : L"none");
}

TEST_F(ServicesFactoryTest, OneServiceStartsWithItsDelegatesAsTheFullStartHasThem) {
    WriteCore();
    ServiceScriptOptions hidden = Options(2);
    hidden.visible = L"false";
    WriteService(L"a", hidden);
    ServiceScriptOptions borrowsDetection = Options(4);
    borrowsDetection.detect = 6;
    WriteService(L"b", borrowsDetection);
    ServiceScriptOptions lender = Options(6);
    lender.detect = 0;
    lender.play = 8;
    WriteService(L"c", lender);
    ServiceScriptOptions speaker = Options(8);
    speaker.play = 0;
    speaker.romanization = 0;
    WriteService(L"d", speaker);
    ServiceScriptOptions borrowsTranslation = Options(10);
    borrowsTranslation.translate = 6;
    WriteService(L"e", borrowsTranslation);
    // Detection through an id no folder has stays absent, as in the full start.
    ServiceScriptOptions orphan = Options(12);
    orphan.detect = 99;
    WriteService(L"f", orphan);

    // Folders load in order until the service and those it hands work to are there.
    const struct {
        int id;
        std::vector<int> loaded;
    } cases[] = {
        {4, {2, 4, 6, 8}}, {6, {2, 4, 6, 8}}, {8, {2, 4, 6, 8}}, {10, {2, 4, 6, 8, 10}}, {12, {2, 4, 6, 8, 10, 12}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // A separate factory does the full start. Selecting the same id there makes the two
        // current services agree, so the descriptions can be compared whole.
        ServicesFactory full;
        full.SetServicesFolder(services_);
        ASSERT_TRUE(full.StartServices()) << full.InitializationError();
        ASSERT_TRUE(full.SelectService(c.id));

        ASSERT_TRUE(factory_.StartOneService(c.id));
        // The fixture's factory is used for one case after another, so each start has to replace
        // the list left by the one before.
        EXPECT_EQ(Ids(), c.loaded);
        EXPECT_EQ(DescribeServices(factory_, c.loaded), DescribeServices(full, c.loaded));
        EXPECT_TRUE(factory_.InitializationError().empty());
    }

    // A translation needs no speech: service 6's speaker (8) is not looked for.
    ASSERT_TRUE(factory_.StartOneService(4, services::CapabilityTranslate | services::CapabilityDetectLanguage));
    EXPECT_EQ(Ids(), (std::vector<int>{2, 4, 6}));
    EXPECT_TRUE(factory_.FindService(4)->HasCapability(services::CapabilityDetectLanguage));

    // A detection through the delegate reaches the delegate's server.
    testing_support::FakeHttpServer server;
    ASSERT_TRUE(server.Start());
    testing_support::FakeReply reply;
    reply.body = "50";
    server.SetReply("/detect", reply);
    lender.host = server.Host();
    // Only the lender's script changes, to name the running server. The next start reads the
    // scripts from disk again and so picks up the new host.
    WriteService(L"c", lender);
    ASSERT_TRUE(factory_.StartOneService(4));
    int language = 0;
    ASSERT_EQ(factory_.CurrentService()->DetectLanguage(L"hola", language), services::ResultCode::Success);
    EXPECT_EQ(language, 50);
    EXPECT_EQ(server.Requests().size(), 1u);
}

// Starting one service is a shortcut: it succeeds only where a full start would give the same
// service, and otherwise refuses and leaves the rest to the full start. In each case the folder
// called first is read before the one called second.
TEST_F(ServicesFactoryTest, OneServiceStartsWhereTheFullStartWouldAgree) {
    const std::wstring plain = TestServiceScript(Options(3));
    const std::wstring other = TestServiceScript(Options(5));
    ServiceScriptOptions hidden = Options(3);
    hidden.visible = L"false";
    ServiceScriptOptions broken = Options(3);
    broken.extra = L"function Service_GetName() { throw new Error('x'); }";
    // Service 3 is visible but only borrows translation, and its lender, 5, is hidden. That leaves
    // no visible service that translates by itself, so the start is refused.
    ServiceScriptOptions borrower = Options(3);
    borrower.translate = 5;
    ServiceScriptOptions hiddenLender = Options(5);
    hiddenLender.visible = L"false";

    // In the computed case 2 + 1 gives 3 only when the script is run; searching its text for the
    // id would miss it. Where the first folder already answers, the second is not loaded, so its
    // id is missing from the expected list.
    const struct {
        const char* what;
        std::wstring first;
        std::wstring second;
        int id;
        std::vector<int> loaded; // empty: refused
    } cases[] = {
        {"the first folder", plain, other, 3, {3}},
        {"the second folder", plain, other, 5, {3, 5}},
        // The script runs, so whatever it declares last counts.
        {"a later declaration replaces the id", plain + L"\nfunction Service_GetId() { return 7; }", other, 7, {7}},
        {"a computed id",
         other + L"\nfunction Service_GetId() { return 2 + 1; }",
         TestServiceScript(Options(4)),
         3,
         {3}},
        // A second folder with the id is refused, as in the full start; it is not even read here.
        {"two folders with the id", plain, plain, 3, {3}},
        {"the service is hidden", TestServiceScript(hidden), other, 3, {}},
        {"the script does not set up", TestServiceScript(broken), other, 3, {}},
        {"no visible service translates by itself",
         TestServiceScript(borrower),
         TestServiceScript(hiddenLender),
         3,
         {}},
    };
    WriteCore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteServiceText(L"first", c.first);
        WriteServiceText(L"second", c.second);
        // Both scripts are overwritten for each case. A refusal has to leave no trace: no
        // services, no current one and no error text.
        EXPECT_EQ(factory_.StartOneService(c.id), !c.loaded.empty());
        EXPECT_EQ(Ids(), c.loaded);
        EXPECT_EQ(factory_.CurrentService() != nullptr, !c.loaded.empty());
        EXPECT_TRUE(factory_.InitializationError().empty());
    }

    // Without a folder for the id, or with a broken Core.js, the full start gives the answer and the message.
    WriteServiceText(L"first", plain);
    WriteServiceText(L"second", other);
    EXPECT_FALSE(factory_.StartOneService(7));
    WriteCore(L"function Core_GetVersion() { throw new Error('core is broken'); }");
    EXPECT_FALSE(factory_.StartOneService(3));
    EXPECT_TRUE(factory_.InitializationError().empty());
    EXPECT_TRUE(factory_.Services().empty());
}

// The item's text, image and data.
struct ListItem {
    std::wstring text;
    // Stays at -1 when the item cannot be read, which tells that apart from an item that uses
    // image 0.
    int image = -1;
    LPARAM data = 0;
};

ListItem ItemAt(HWND combo, int index) {
    wchar_t text[128] = {};
    COMBOBOXEXITEMW item{};
    // The control fills in only the fields named in the mask, so a field added to ListItem needs
    // its flag here as well.
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM;
    item.iItem = index;
    item.pszText = text;
    item.cchTextMax = 128;
    ListItem result;
    // An index outside the list makes the message return 0, and the caller gets the default item.
    if (SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) {
        result.text = text;
        result.image = item.iImage;
        result.data = item.lParam;
    }
    return result;
}

TEST_F(ServicesFactoryTest, FillsALanguageListOnAnExtendedComboBox) {
    // Registers the extended combo box class. Without it, creating the combo box below fails.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_USEREX_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    HWND combo = CreateWindowExW(0, WC_COMBOBOXEXW, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 200, 300,
                                 parent, nullptr, nullptr, nullptr);
    ASSERT_NE(combo, nullptr);

    WriteCore();
    ServiceScriptOptions detecting = Options(3);
    detecting.detect = 0;
    // Refuses 23 alone, so exactly one language should be marked as unsupported in the list.
    detecting.extra = L"function Service_IsLanguageSupported(n) { return n != 23; }";
    WriteService(L"a", detecting);
    ASSERT_TRUE(factory_.StartServices());

    // A reference to the settings in use, not a copy: assignments made through it take effect at
    // the next fill without being passed on.
    settings::Settings& settings = settings::GetSettings();
    settings.languageFirst = 17;
    settings.languageSecond = 46;
    settings.disabledLanguages = {17};

    controls::LanguageListOptions options;
    options.autoEntry = true;
    options.autoPair = true;
    options.markUnsupported = true;
    controls::FillLanguageList(combo, options, factory_);

    // 57 languages and the Auto entry: there are 58 languages, and English is switched off.
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 58);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    const ListItem automatic = ItemAt(combo, 0);
    // English is switched off in the list but is still named as half of the pair.
    EXPECT_EQ(automatic.text, L"Auto (English\u2013Russian)");
    EXPECT_EQ(automatic.data, 1);
    EXPECT_EQ(automatic.image, 0);
    // Without a locale every language but the switched-off English is listed once by its English
    // name, in alphabetical order.
    std::set<LPARAM> listed;
    for (int index = 1; index < 58; ++index) {
        const ListItem item = ItemAt(combo, index);
        EXPECT_TRUE(languages::IsRealLanguage(static_cast<int>(item.data)) && item.data != 17) << item.data;
        // The insertion reports false for a value already present. With 57 different languages
        // found and English excluded, none can be missing.
        EXPECT_TRUE(listed.insert(item.data).second) << item.data;
        EXPECT_EQ(item.text, languages::LanguageName(static_cast<int>(item.data)));
        // A language's image is its number less one, so 46 has image 45. The unsupported 23 gets
        // image 0 in its place.
        EXPECT_EQ(item.image, item.data == 23 ? 0 : item.data - 1) << item.data;
        if (index > 1) {
            const std::wstring before = ItemAt(combo, index - 1).text;
            // Strictly less, so two equal names would fail too. The comparison is a linguistic one
            // that ignores case, which plain character codes would not give.
            EXPECT_EQ(CompareStringEx(L"en-US", LINGUISTIC_IGNORECASE, before.c_str(), -1, item.text.c_str(), -1,
                                      nullptr, nullptr, 0),
                      CSTR_LESS_THAN)
                << index;
        }
    }
    EXPECT_EQ(controls::SelectListItemByData(combo, 17), -1);
    const int russian = controls::SelectListItemByData(combo, 46);
    EXPECT_EQ(ItemAt(combo, russian).text, L"Russian");
    // An index of -1 asks for the selected item.
    EXPECT_EQ(controls::GetListItemData(-1, combo), 46);
    // Albanian (4) before Azerbaijani (3), which the table numbers first.
    EXPECT_EQ(controls::GetListItemData(2, combo), 4);
    EXPECT_EQ(controls::GetListItemData(3, combo), 5);
    EXPECT_EQ(controls::GetListItemData(5, combo), 3);
    // Past the end of the list the answer is 0.
    EXPECT_EQ(controls::GetListItemData(500, combo), 0);

    // Languages switched off while the list shows Russian: Russian stays selected where it now stands.
    settings.disabledLanguages = {17, 2, 3, 30};
    controls::FillLanguageList(combo, options, factory_);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 55);
    EXPECT_EQ(controls::GetListItemData(-1, combo), 46);
    // Three more languages are off, 2, 3 and 30, and all of them stand before Russian, so it moves
    // up by three. English was off already and changes nothing.
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), russian - 3);
    // The selected language itself switched off: the list's first item.
    settings.disabledLanguages = {17, 46};
    controls::FillLanguageList(combo, options, factory_);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(controls::GetListItemData(-1, combo), 1);
    settings.disabledLanguages = {17};
    controls::FillLanguageList(combo, options, factory_);
    // Puts the list and the selection back as they were, so that the next fill starts with Russian
    // selected.
    ASSERT_EQ(controls::SelectListItemByData(combo, 46), russian);

    // Another set of options: the language of the selection is kept.
    controls::LanguageListOptions basics;
    basics.includeDisabled = true;
    controls::FillLanguageList(combo, basics, factory_);
    // The count is 58 again for another reason: there is no Auto entry now, but English is back
    // because disabled languages are included.
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 58);
    EXPECT_EQ(controls::GetListItemData(-1, combo), 46);
    EXPECT_EQ(ItemAt(combo, 0).data, 2);
    EXPECT_EQ(ItemAt(combo, 15).text, L"English");
    // Georgian (34) sorts before German; German keeps its flag without marking.
    EXPECT_EQ(ItemAt(combo, 21).data, 34);
    EXPECT_EQ(ItemAt(combo, 22).data, 23);
    // 23 less one. With marking on, the same language had image 0.
    EXPECT_EQ(ItemAt(combo, 22).image, 22);

    options.autoPair = false;
    controls::FillLanguageList(combo, options, factory_);
    EXPECT_EQ(ItemAt(combo, 0).text, L"Auto-Detect");

    // The new item goes in at index 1 and pushes the languages down, while the Auto entry stays on
    // top. The 5 is its image and 777 its data, as the checks below show.
    const int added = controls::AddListItem(L"Extra", 5, combo, 1, 777);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(ItemAt(combo, 1).text, L"Extra");
    EXPECT_EQ(ItemAt(combo, 1).image, 5);
    EXPECT_EQ(controls::GetListItemData(1, combo), 777);

    // Destroying the parent destroys the combo box with it, since that is its child window.
    DestroyWindow(parent);
}

} // namespace
