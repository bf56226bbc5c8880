/*
 * Puts the one process-wide settings record through loading, saving and resetting, and compares it
 * and the JSON file with values written out by hand. Most tests write a document into a temporary
 * folder, load it and read the result through GetSettings; others fill the record, save it, reset
 * it and load it again, so that what comes back can only have come from the file. Window
 * placements are also checked as plain conversions, with no file. Connection settings are copied
 * on a second thread while the first one replaces them. The last fixture works on the current
 * user's real Run key in the registry, so it puts back what it found.
 */
#include <gtest/gtest.h>

#include "handoff/SettingsHandOff.h"
#include "languages/SystemLanguages.h"
#include "settings/Placement.h"
#include "settings/Settings.h"
#include "settings/StartWithWindows.h"

#include "json/TextFile.h"
#include "json/Value.h"

#include <windows.h>
#include <process.h>
#include <uxtheme.h>

#include <cstring>
#include <cwctype>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/TempFolder.h"
#include "utils/TextConversion.h"

using settings::GetSettings;
using settings::Settings;
using testing_support::TempFolder;

namespace {

bool WriteOptions(const std::wstring& path, const std::wstring& text) {
    return json::WriteTextFile(path, text);
}

// Compares the bytes, because WINDOWPLACEMENT has no operator==. It is made up of 4-byte fields,
// 44 bytes in all with no padding between them, so equal fields mean equal bytes. The length field
// counts too: an all-zero placement differs from one where only length is set.
bool SamePlacement(const WINDOWPLACEMENT& a, const WINDOWPLACEMENT& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// The seed moves one coordinate of each point and both sides of the rectangle, so two windows
// whose placements were swapped would not compare equal. Seed 1 gives a left edge of 11 and a
// right edge of 1301, seed 2 gives 12 and 1302. The negative coordinates take the sign bit through
// the text form.
WINDOWPLACEMENT SamplePlacement(int seed) {
    WINDOWPLACEMENT p{};
    p.length = sizeof(p);
    p.flags = WPF_RESTORETOMAXIMIZED;
    p.showCmd = SW_SHOWMAXIMIZED;
    p.ptMinPosition = {-32000 + seed, -32000};
    p.ptMaxPosition = {-8, -8 - seed};
    p.rcNormalPosition = {10 + seed, 20, 1300 + seed, 700};
    return p;
}

// Every field, so a field that is lost on the way shows by name.
void ExpectSameRecord(const Settings& a, const Settings& b) {
// The macro turns the field's name into text with #name, so a failed line says which field
// differs. It is undefined again at the end of the function. A field added to Settings needs its
// own line here, or its loss in a save goes unseen by this comparison.
#define EXPECT_FIELD(name) EXPECT_EQ(a.name, b.name) << #name
    EXPECT_FIELD(translateServiceId);
    EXPECT_FIELD(textRecognitionServiceId);
    // Placements go through SamePlacement, which yields only true or false, so the name has to be
    // given by hand.
    EXPECT_TRUE(SamePlacement(a.windowMainPlacement, b.windowMainPlacement)) << "windowMainPlacement";
    EXPECT_FIELD(windowMainPlacementDpi);
    EXPECT_TRUE(SamePlacement(a.windowOptionsPlacement, b.windowOptionsPlacement)) << "windowOptionsPlacement";
    EXPECT_FIELD(windowOptionsPlacementDpi);
    EXPECT_TRUE(SamePlacement(a.windowKeyboardPlacement, b.windowKeyboardPlacement)) << "windowKeyboardPlacement";
    EXPECT_FIELD(windowKeyboardPlacementDpi);
    EXPECT_TRUE(SamePlacement(a.windowHistoryPlacement, b.windowHistoryPlacement)) << "windowHistoryPlacement";
    EXPECT_FIELD(windowHistoryPlacementDpi);
    EXPECT_FIELD(languageUI);
    EXPECT_FIELD(languageFrom);
    EXPECT_FIELD(languageTo);
    EXPECT_FIELD(languageKeyboard);
    EXPECT_FIELD(mouseMode);
    EXPECT_FIELD(mouseModeOn);
    EXPECT_FIELD(textSize);
    EXPECT_FIELD(instantTranslation);
    EXPECT_FIELD(backTranslation);
    EXPECT_FIELD(backTranslationHeight);
    EXPECT_FIELD(readPhonetically);
    EXPECT_FIELD(compareServices);
    EXPECT_FIELD(spellChecking);
    EXPECT_FIELD(useSmartDetection);
    EXPECT_FIELD(enableHistory);
    EXPECT_FIELD(fallbackToOtherServices);
    EXPECT_FIELD(languageFirst);
    EXPECT_FIELD(languageSecond);
    EXPECT_FIELD(timeout);
    EXPECT_FIELD(spellHost);
    EXPECT_FIELD(suggestHost);
    EXPECT_FIELD(updateHost);
    EXPECT_FIELD(proxyType);
    EXPECT_FIELD(host);
    EXPECT_FIELD(port);
    EXPECT_FIELD(username);
    // Compared inside EXPECT_TRUE so that a failure prints true or false and not the two
    // passwords, as EXPECT_EQ would.
    EXPECT_TRUE(a.password == b.password) << "password differs";
    EXPECT_FIELD(enableHotKeys);
    EXPECT_FIELD(hotKeyMainWindow);
    EXPECT_FIELD(hotKeyPopupWindow);
    EXPECT_FIELD(hotKeyWebSearch);
    EXPECT_FIELD(hotKeyListenText);
    EXPECT_FIELD(hotKeyCopyTranslation);
    EXPECT_FIELD(hotKeyReplaceSelection);
    EXPECT_FIELD(hotKeyTranslateRegion);
    EXPECT_FIELD(hotKeyTranslatePicture);
    EXPECT_FIELD(enableWindowStyle);
    EXPECT_FIELD(colorBack);
    EXPECT_FIELD(colorText);
    EXPECT_FIELD(colorFrame);
    EXPECT_FIELD(popupIcons);
    EXPECT_FIELD(popupCompareServices);
    EXPECT_FIELD(disabledServices);
    EXPECT_FIELD(disabledLanguages);
    EXPECT_FIELD(servicesOrder);
#undef EXPECT_FIELD
}

// A record in which every field differs from its default.
void FillNonDefault(Settings& s) {
    // Writes straight into the record it is given, except for the connection fields at the end,
    // which reach the shared record through SetConnectionSettings. It is therefore called with
    // GetSettings(); with another Settings object those fields would land elsewhere.
    s.translateServiceId = 13;
    s.textRecognitionServiceId = 42;
    s.windowMainPlacement = SamplePlacement(1);
    s.windowOptionsPlacement = SamplePlacement(2);
    s.windowKeyboardPlacement = SamplePlacement(3);
    s.windowHistoryPlacement = SamplePlacement(4);
    s.windowMainPlacementDpi = 144;
    s.windowOptionsPlacementDpi = 120;
    s.windowKeyboardPlacementDpi = 192;
    s.windowHistoryPlacementDpi = 96;
    s.languageUI = 23;
    s.languageFrom = 46;
    s.languageTo = 21;
    s.languageKeyboard = 55;
    s.mouseMode = settings::MouseMode::ShowTranslation;
    s.mouseModeOn = true;
    s.textSize = 14;
    s.instantTranslation = true;
    s.backTranslation = true;
    s.backTranslationHeight = 120;
    s.readPhonetically = true;
    s.compareServices = true;
    s.spellChecking = false;
    s.useSmartDetection = false;
    s.enableHistory = false;
    s.fallbackToOtherServices = false;
    s.languageFirst = 33;
    s.languageSecond = 35;
    s.spellHost = L"127.0.0.1:2737";
    s.suggestHost = L"http://suggest.example.test:8080";
    s.updateHost = L"updates.example.test";
    s.enableHotKeys = false;
    // The largest 16-bit value, to show that a hot key is stored without a sign: the save test
    // expects 65535 in the file, not -1.
    s.hotKeyMainWindow = 0xFFFF;
    s.hotKeyPopupWindow = 0x8000 | 0x200 | 'T';
    s.hotKeyWebSearch = 1;
    s.hotKeyListenText = 0;
    s.hotKeyCopyTranslation = 0x0641;
    s.hotKeyReplaceSelection = 0x0342;
    s.hotKeyTranslateRegion = 0x0652;
    s.hotKeyTranslatePicture = 0x8000 | 0x0100 | 'P';
    // Flipped rather than set, because the default depends on whether the machine is themed and no
    // constant would differ from it everywhere. This gives the non-default value only when the
    // record holds the default beforehand, that is, after a reset or a load that fell back to the
    // defaults.
    s.enableWindowStyle = !s.enableWindowStyle;
    s.colorBack = RGB(1, 2, 3);
    s.colorText = RGB(255, 255, 255);
    s.colorFrame = RGB(0, 0, 0);
    s.popupIcons = 6;
    s.popupCompareServices = true;
    s.disabledServices = {7, 3};
    s.disabledLanguages = {59, 2, 30};
    // The repeated 1 is on purpose: this list keeps duplicates, unlike the two lists of disabled
    // ids, and the round trip has to bring back all four entries.
    s.servicesOrder = {11, 1, 1, 5};
    // Time-out, proxy and login are set as one block, the way other threads read them. The user
    // name and password hold letters outside ASCII, and the password also quotes and spaces, so
    // that the encoding on disk and the protection of the password are both exercised.
    net::ConnectionSettings connection;
    connection.timeout = 2500;
    connection.proxyType = net::ProxyType::Manual;
    connection.host = L"proxy.example.test";
    connection.port = 3128;
    connection.username = L"user \x00E9";
    connection.password = L"p\x00E4ss \"word\" \x4E2D";
    settings::SetConnectionSettings(connection);
}

// Uses EXPECT_TRUE because the ASSERT macros return without a value and so cannot stand in a
// function that returns a string. After a failed read the test is marked as failed but runs on
// with whatever `bytes` holds.
std::string ReadFileBytes(const std::wstring& path) {
    std::string bytes;
    EXPECT_TRUE(testing_support::ReadBytes(path, bytes));
    return bytes;
}

// What Options.json must hold, in the order it is written. Kept here by hand,
// apart from the program's own table of fields, so that a key that is lost,
// renamed, moved or written as another kind shows. A null section stands for
// a member of the root.
struct StoredKey {
    // When this is null, `key` names a member of the root itself, and the test then expects an
    // array of integers there.
    const wchar_t* section;
    const wchar_t* key;
    json::Kind kind;
};

constexpr json::Kind kInteger = json::Kind::Integer;
constexpr json::Kind kBoolean = json::Kind::Boolean;
constexpr json::Kind kString = json::Kind::String;
constexpr json::Kind kArray = json::Kind::Array;

// The order of the rows is part of the check. Rows of one section must stay next to each other:
// WrittenFileHoldsEveryKeyInOrder notes a new root member each time the section changes, so a
// section split in two would be expected twice in the file.
const StoredKey kStoredKeys[] = {
    {L"General", L"TranslateServiceId", kInteger},
    {L"General", L"WindowMainPlacement", kString},
    {L"General", L"WindowMainPlacementDpi", kInteger},
    {L"General", L"WindowOptionsPlacement", kString},
    {L"General", L"WindowOptionsPlacementDpi", kInteger},
    {L"General", L"WindowKeyboardPlacement", kString},
    {L"General", L"WindowKeyboardPlacementDpi", kInteger},
    {L"General", L"WindowHistoryPlacement", kString},
    {L"General", L"WindowHistoryPlacementDpi", kInteger},
    {L"General", L"LanguageUI", kInteger},
    {L"General", L"LanguageFrom", kInteger},
    {L"General", L"LanguageTo", kInteger},
    {L"General", L"LanguageKeyboard", kInteger},
    {L"General", L"MouseMode", kInteger},
    {L"General", L"MouseModeOn", kBoolean},
    {L"General", L"TextSize", kInteger},
    {L"General", L"InstantTranslation", kBoolean},
    {L"General", L"BackTranslation", kBoolean},
    {L"General", L"BackTranslationHeight", kInteger},
    {L"General", L"ReadPhonetically", kBoolean},
    {L"General", L"CompareServices", kBoolean},
    {L"General", L"SpellChecking", kBoolean},
    {L"General", L"UseSmartDetection", kBoolean},
    {L"General", L"EnableHistory", kBoolean},
    {L"General", L"FallbackToOtherServices", kBoolean},
    {L"General", L"TextRecognitionServiceId", kInteger},
    {L"AutoDetection", L"LanguageFirst", kInteger},
    {L"AutoDetection", L"LanguageSecond", kInteger},
    {L"Internet", L"Timeout", kInteger},
    {L"Internet", L"SpellHost", kString},
    {L"Internet", L"SuggestHost", kString},
    {L"Internet", L"UpdateHost", kString},
    {L"Proxy", L"ProxyType", kInteger},
    {L"Proxy", L"Host", kString},
    {L"Proxy", L"Port", kInteger},
    {L"Proxy", L"Username", kString},
    {L"Proxy", L"Password", kString},
    {L"HotKeys", L"EnableHotKeys", kBoolean},
    {L"HotKeys", L"HotKeyMainWindow", kInteger},
    {L"HotKeys", L"HotKeyPopupWindow", kInteger},
    {L"HotKeys", L"HotKeyWebSearch", kInteger},
    {L"HotKeys", L"HotKeyListenText", kInteger},
    {L"HotKeys", L"HotKeyCopyTranslation", kInteger},
    {L"HotKeys", L"HotKeyReplaceSelection", kInteger},
    {L"HotKeys", L"HotKeyTranslateRegion", kInteger},
    {L"HotKeys", L"HotKeyTranslatePicture", kInteger},
    {L"Appearance", L"EnableWindowStyle", kBoolean},
    {L"Appearance", L"ColorBack", kInteger},
    {L"Appearance", L"ColorText", kInteger},
    {L"Appearance", L"ColorFrame", kInteger},
    {L"Appearance", L"PopupIcons", kInteger},
    {L"Appearance", L"PopupCompareServices", kBoolean},
    {nullptr, L"DisabledServices", kArray},
    {nullptr, L"DisabledLanguages", kArray},
    {nullptr, L"ServicesOrder", kArray},
};

// Keeps the order in which Members() lists them, so comparing two results checks the order as well
// as the names.
std::vector<std::wstring> MemberNames(const json::Object& object) {
    std::vector<std::wstring> names;
    for (const json::Object::Member& member : object.Members()) {
        names.push_back(member.first);
    }
    return names;
}

// Every test here shares the process-wide record, so it is reset both before and after each one; a
// test that stops halfway leaves nothing behind for the next. GoogleTest builds a new fixture
// object for each test, and with it a new folder.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { settings::ResetSettings(); }
    void TearDown() override { settings::ResetSettings(); }

    // Only names the file. Nothing exists at this path until a test writes it, which
    // NoFileGivesDefaults relies on.
    std::wstring OptionsPath() const { return folder_.File(L"Options.json"); }

    // Loads `text` as the whole options file.
    bool LoadText(const std::wstring& text) {
        // A failed write is reported but does not stop the call, since ASSERT_TRUE cannot be used
        // in a function that returns bool. The result then comes from whatever file is there.
        EXPECT_TRUE(WriteOptions(OptionsPath(), text));
        return settings::LoadSettingsFrom(OptionsPath());
    }

    TempFolder folder_;
};

TEST_F(SettingsTest, NoFileGivesDefaults) {
    // Filled first so that the load has something to clear: a load that merely left the record
    // alone when the file is missing would fail the checks below.
    FillNonDefault(GetSettings());
    ASSERT_TRUE(settings::LoadSettingsFrom(OptionsPath()));

    const Settings& s = GetSettings();
    EXPECT_EQ(s.translateServiceId, 1);
    EXPECT_EQ(s.textRecognitionServiceId, 15);
    EXPECT_TRUE(SamePlacement(s.windowMainPlacement, WINDOWPLACEMENT{}));
    EXPECT_TRUE(SamePlacement(s.windowHistoryPlacement, WINDOWPLACEMENT{}));
    // The expected value is asked for at run time, because it depends on the system the test runs
    // on. The same holds for the language pair and for enableWindowStyle further down.
    EXPECT_EQ(s.languageUI, languages::SystemLanguage());
    EXPECT_EQ(s.languageFrom, 1);
    EXPECT_EQ(s.languageTo, 1);
    EXPECT_EQ(s.languageKeyboard, 17);
    EXPECT_EQ(s.mouseMode, settings::MouseMode::ShowIcons);
    EXPECT_FALSE(s.mouseModeOn);
    EXPECT_EQ(s.textSize, 9);
    EXPECT_FALSE(s.instantTranslation);
    EXPECT_FALSE(s.backTranslation);
    EXPECT_EQ(s.backTranslationHeight, 30);
    EXPECT_FALSE(s.readPhonetically);
    EXPECT_FALSE(s.compareServices);
    EXPECT_TRUE(s.spellChecking);
    EXPECT_TRUE(s.useSmartDetection);
    EXPECT_TRUE(s.enableHistory);
    EXPECT_TRUE(s.fallbackToOtherServices);
    int first = 0;
    int second = 0;
    languages::DefaultLanguagePair(first, second);
    EXPECT_EQ(s.languageFirst, first);
    EXPECT_EQ(s.languageSecond, second);
    EXPECT_EQ(s.timeout, 10000);
    EXPECT_EQ(s.spellHost, L"");
    EXPECT_EQ(s.suggestHost, L"https://suggestqueries.google.com");
    EXPECT_EQ(s.updateHost, L"");
    EXPECT_EQ(s.proxyType, net::ProxyType::System);
    EXPECT_EQ(s.host, L"");
    EXPECT_EQ(s.port, 8080u);
    EXPECT_EQ(s.username, L"");
    EXPECT_TRUE(s.password.empty());
    EXPECT_TRUE(s.enableHotKeys);
    EXPECT_EQ(s.hotKeyMainWindow, 33280);
    EXPECT_EQ(s.hotKeyPopupWindow, 593);
    EXPECT_EQ(s.hotKeyWebSearch, 599);
    EXPECT_EQ(s.hotKeyListenText, 581);
    EXPECT_EQ(s.hotKeyCopyTranslation, 0);
    EXPECT_EQ(s.hotKeyReplaceSelection, 0);
    EXPECT_EQ(s.hotKeyTranslateRegion, 0);
    EXPECT_EQ(s.hotKeyTranslatePicture, 0);
    EXPECT_EQ(s.enableWindowStyle, !IsAppThemed());
    EXPECT_EQ(s.colorBack, 16316664u);
    EXPECT_EQ(s.colorText, 3355443u);
    EXPECT_EQ(s.colorFrame, 13421772u);
    EXPECT_EQ(s.popupIcons, 14);
    EXPECT_FALSE(s.popupCompareServices);
    EXPECT_TRUE(s.disabledServices.empty());
    EXPECT_TRUE(s.disabledLanguages.empty());
    // The order of the ids matters here, not only which ones are present; other tests rely on this
    // default list and on its length of 7.
    EXPECT_EQ(s.servicesOrder, (std::vector<int>{1, 5, 12, 13, 9, 7, 11}));

    // Nothing is written by loading.
    EXPECT_FALSE(utils::FileExists(OptionsPath()));
}

// One row of a table: load `document`, read one number out of the record with `field`, compare it
// with `expected`. Everything is widened to int64_t so that integers, booleans, enums and colours
// fit one table. Where two fields matter together, the function packs them as first * 100 +
// second, so 33 and 50 are expected as 3350.
struct LoadCase {
    const wchar_t* document;
    std::function<int64_t(const Settings&)> field;
    int64_t expected;
};

TEST_F(SettingsTest, HandEditedValuesAreNormalised) {
    int pairFirst = 0;
    int pairSecond = 0;
    languages::DefaultLanguagePair(pairFirst, pairSecond);
    const int system = languages::SystemLanguage();

    const auto textSize = [](const Settings& s) -> int64_t { return s.textSize; };
    // Hot keys keep their low 16 bits: 66129 is 65536 + 593 and gives 593, and -1 gives 65535.
    // UseDoubleCtrl set to true overrides HotKeyMainWindow with 33280, whichever of the two comes
    // first in the document. The value false, or the number 1 instead of a boolean, has no effect.
    // A stored 0 is kept and is not taken as missing.
    const auto mainHotKey = [](const Settings& s) -> int64_t { return s.hotKeyMainWindow; };
    // Both ends of the range are pinned down: 0 and 60000 are kept, -5 and 60001 give the default
    // of 10000.
    const auto timeout = [](const Settings& s) -> int64_t { return s.timeout; };
    // The number is cut to 32 bits before its range is checked: 4294967297 is 2^32 + 1 and gives
    // port 1. After that 1 to 65535 is accepted, so 0, -1 and 65536 give 8080.
    const auto port = [](const Settings& s) -> int64_t { return s.port; };
    // Three rules show in the rows. A value of another JSON kind is ignored and the default stays:
    // TextSize "12" or 12.0 gives 9. An integer too wide for 32 bits loses its upper part:
    // 4294967306 is 2^32 + 10 and gives 10. Then the field's own range applies: a text size is
    // moved to the nearest limit, 8 or 72, while an unknown language gives the default. In
    // AutoDetection one bad language replaces both, so 33 with 99 gives the system's pair and not
    // 33 with something else.
    const LoadCase cases[] = {
        {LR"({"General":{"TextSize":100}})", textSize, 72},
        {LR"({"General":{"TextSize":3}})", textSize, 8},
        {LR"({"General":{"TextSize":-20}})", textSize, 8},
        {LR"({"General":{"TextSize":4294967306}})", textSize, 10},
        {LR"({"General":{"TextSize":"12"}})", textSize, 9},
        {LR"({"General":{"TextSize":12.0}})", textSize, 9},
        {LR"({"General":{"MouseMode":5}})",
         [](const Settings& s) -> int64_t { return static_cast<int64_t>(s.mouseMode); }, 0},
        {LR"({"General":{"MouseMode":1}})",
         [](const Settings& s) -> int64_t { return static_cast<int64_t>(s.mouseMode); }, 1},
        {LR"({"General":{"LanguageKeyboard":0}})", [](const Settings& s) -> int64_t { return s.languageKeyboard; }, 17},
        {LR"({"General":{"LanguageKeyboard":55}})", [](const Settings& s) -> int64_t { return s.languageKeyboard; },
         55},
        {LR"({"General":{"LanguageFrom":1,"LanguageTo":99}})",
         [](const Settings& s) -> int64_t { return s.languageTo; }, 1},
        {LR"({"General":{"LanguageFrom":1,"LanguageTo":99}})",
         [](const Settings& s) -> int64_t { return s.languageFrom; }, 1},
        {LR"({"General":{"LanguageFrom":0,"LanguageTo":59}})",
         [](const Settings& s) -> int64_t { return s.languageFrom * 100 + s.languageTo; }, 159},
        {LR"({"General":{"LanguageUI":60}})", [](const Settings& s) -> int64_t { return s.languageUI; }, system},
        {LR"({"General":{"LanguageUI":46}})", [](const Settings& s) -> int64_t { return s.languageUI; }, 46},
        {LR"({"General":{"TranslateServiceId":0}})", [](const Settings& s) -> int64_t { return s.translateServiceId; },
         1},
        {LR"({"General":{"TranslateServiceId":4294967303}})",
         [](const Settings& s) -> int64_t { return s.translateServiceId; }, 7},
        {LR"({"General":{"TranslateServiceId":-3}})", [](const Settings& s) -> int64_t { return s.translateServiceId; },
         -3},
        {LR"({"General":{"TextRecognitionServiceId":0}})",
         [](const Settings& s) -> int64_t { return s.textRecognitionServiceId; }, 15},
        {LR"({"General":{"TextRecognitionServiceId":43}})",
         [](const Settings& s) -> int64_t { return s.textRecognitionServiceId; }, 43},
        {LR"({"General":{"SpellChecking":0}})", [](const Settings& s) -> int64_t { return s.spellChecking; }, 1},
        {LR"({"General":{"SpellChecking":false}})", [](const Settings& s) -> int64_t { return s.spellChecking; }, 0},
        {LR"({"General":[1,2],"Internet":{"Timeout":5000}})", [](const Settings& s) -> int64_t { return s.timeout; },
         5000},
        {LR"({"Internet":{"Timeout":4294977296}})", [](const Settings& s) -> int64_t { return s.timeout; }, 10000},
        {LR"({"Internet":{"Timeout":2.5}})", [](const Settings& s) -> int64_t { return s.timeout; }, 10000},
        {LR"({"Internet":5000})", [](const Settings& s) -> int64_t { return s.timeout; }, 10000},
        // A time-out of 0 keeps the system's; below 0 or past a minute is a slip.
        {LR"({"Internet":{"Timeout":0}})", timeout, 0},
        {LR"({"Internet":{"Timeout":-5}})", timeout, 10000},
        {LR"({"Internet":{"Timeout":60000}})", timeout, 60000},
        {LR"({"Internet":{"Timeout":60001}})", timeout, 10000},
        {LR"({"Proxy":{"Port":4294967297}})", port, 1},
        {LR"({"Proxy":{"Port":-1}})", port, 8080},
        {LR"({"Proxy":{"Port":0}})", port, 8080},
        {LR"({"Proxy":{"Port":65535}})", port, 65535},
        {LR"({"Proxy":{"Port":65536}})", port, 8080},
        {LR"({"Proxy":{"Host":5}})", [](const Settings& s) -> int64_t { return s.host.size(); }, 0},
        {LR"({"Appearance":{"ColorBack":4311678976}})", [](const Settings& s) -> int64_t { return s.colorBack; },
         0x00FF0000},
        {LR"({"AutoDetection":{"LanguageFirst":33,"LanguageSecond":50}})",
         [](const Settings& s) -> int64_t { return s.languageFirst * 100 + s.languageSecond; }, 3350},
        {LR"({"AutoDetection":{"LanguageFirst":33,"LanguageSecond":99}})",
         [](const Settings& s) -> int64_t { return s.languageFirst * 100 + s.languageSecond; },
         pairFirst * 100 + pairSecond},
        {LR"({"AutoDetection":{"LanguageFirst":1,"LanguageSecond":50}})",
         [](const Settings& s) -> int64_t { return s.languageFirst * 100 + s.languageSecond; },
         pairFirst * 100 + pairSecond},
        {LR"({"HotKeys":{"UseDoubleCtrl":true,"HotKeyMainWindow":593}})", mainHotKey, 33280},
        {LR"({"HotKeys":{"HotKeyMainWindow":593,"UseDoubleCtrl":true}})", mainHotKey, 33280},
        {LR"({"HotKeys":{"UseDoubleCtrl":false,"HotKeyMainWindow":593}})", mainHotKey, 593},
        {LR"({"HotKeys":{"UseDoubleCtrl":1,"HotKeyMainWindow":593}})", mainHotKey, 593},
        {LR"({"HotKeys":{"UseDoubleCtrl":false}})", mainHotKey, 33280},
        {LR"({"HotKeys":{"HotKeyMainWindow":0}})", mainHotKey, 0},
        {LR"({"HotKeys":{"HotKeyMainWindow":66129}})", mainHotKey, 593},
        {LR"({"HotKeys":{"HotKeyMainWindow":-1}})", mainHotKey, 65535},
        {LR"({"HotKeys":{"HotKeyPopupWindow":"Ctrl+Q"}})",
         [](const Settings& s) -> int64_t { return s.hotKeyPopupWindow; }, 593},
    };
    // No reset is made between rows, so each load has to drop what the row before left. Port
    // 4294967297 gives 1, for example, and the next row, with -1, must come out as 8080 and not
    // keep the 1.
    for (const LoadCase& c : cases) {
        // Adds the document to each failure message inside the loop; without it a failed row would
        // show only two numbers.
        SCOPED_TRACE(testing::Message() << "document: " << c.document);
        ASSERT_TRUE(LoadText(c.document));
        EXPECT_EQ(c.field(GetSettings()), c.expected);
    }
}

// The service hosts are taken in every form a connection opens, trimmed; what no
// connection could open gives the default, so that a slip does not switch a service off.
TEST_F(SettingsTest, ServiceHostsAreNormalised) {
    // Taken from a fresh record, not written out again, so that this test follows a change of the
    // default address. The default itself is checked in NoFileGivesDefaults.
    const std::wstring suggestDefault = Settings{}.suggestHost;
    // The two hosts are tested together because their defaults differ: the spelling host's is
    // empty, the suggestion host's is not. That makes visible the difference between empty text,
    // which is kept as empty for both, and text that cannot be used, which brings back the
    // default.
    struct HostCase {
        const wchar_t* document;
        std::wstring spellHost;
        std::wstring suggestHost;
    };
    const HostCase cases[] = {
        {LR"({"Internet":{"SpellHost":"127.0.0.1:2737","SuggestHost":"127.0.0.1:2737"}})", L"127.0.0.1:2737",
         L"127.0.0.1:2737"},
        {LR"({"Internet":{"SpellHost":" https://spell.example.test \t","SuggestHost":"HTTP://s.example.test:81"}})",
         L"https://spell.example.test", L"HTTP://s.example.test:81"},
        {LR"({"Internet":{"SpellHost":"","SuggestHost":"  "}})", L"", L""},
        {LR"({"Internet":{"SpellHost":"host:0","SuggestHost":"ftp://s.example.test"}})", L"", suggestDefault},
        {LR"({"Internet":{"SpellHost":"host/path","SuggestHost":"user@s.example.test"}})", L"", suggestDefault},
        {LR"({"Internet":{"SpellHost":7,"SuggestHost":"s.example.test:65536"}})", L"", suggestDefault},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "document: " << c.document);
        ASSERT_TRUE(LoadText(c.document));
        EXPECT_EQ(GetSettings().spellHost, c.spellHost);
        EXPECT_EQ(GetSettings().suggestHost, c.suggestHost);
    }
}

TEST_F(SettingsTest, ListsAreReadWithTheirRules) {
    ASSERT_TRUE(LoadText(LR"({"DisabledServices":[3,3,4],"DisabledLanguages":[5,"x",5,2.0,null,4294967303],)"
                         LR"("ServicesOrder":[4,4,1,"2"]})"));
    // The disabled lists drop repeats and keep the first place of each id, so 3, 3, 4 becomes 3,
    // 4. Elements that are not integers are passed over one by one without losing the rest, and
    // 4294967303, which is 2^32 + 7, is cut to 7. The service order follows the same rule for
    // kinds but keeps its repeats.
    EXPECT_EQ(GetSettings().disabledServices, (std::vector<int>{3, 4}));
    EXPECT_EQ(GetSettings().disabledLanguages, (std::vector<int>{5, 7}));
    EXPECT_EQ(GetSettings().servicesOrder, (std::vector<int>{4, 4, 1}));

    // Only real languages can be switched off; the ids of services are not checked.
    ASSERT_TRUE(LoadText(LR"({"DisabledLanguages":[0,1,60,-3,17,59,2],"DisabledServices":[0,-3,99]})"));
    // Of the seven ids, 0, 1, 60 and -3 are dropped; 2 and 59 are kept, which pins down both ends
    // of the accepted range. The order of the remaining ones stays as written.
    EXPECT_EQ(GetSettings().disabledLanguages, (std::vector<int>{17, 59, 2}));
    EXPECT_EQ(GetSettings().disabledServices, (std::vector<int>{0, -3, 99}));

    // An array that is there but empty is a valid choice and stays empty. Only a missing key or a
    // value of another kind, as in the next document, brings back the default order.
    ASSERT_TRUE(LoadText(LR"({"ServicesOrder":[]})"));
    EXPECT_TRUE(GetSettings().servicesOrder.empty());

    ASSERT_TRUE(LoadText(LR"({"ServicesOrder":"1,2","DisabledServices":{"a":1}})"));
    EXPECT_EQ(GetSettings().servicesOrder, (std::vector<int>{1, 5, 12, 13, 9, 7, 11}));
    EXPECT_TRUE(GetSettings().disabledServices.empty());

    // Arrays belong to the root; inside a section they are not read.
    ASSERT_TRUE(LoadText(LR"({"General":{"ServicesOrder":[2]}})"));
    EXPECT_EQ(GetSettings().servicesOrder.size(), 7u);
}

TEST_F(SettingsTest, ListOperations) {
    Settings& s = GetSettings();
    s.DisableService(5);
    s.DisableService(9);
    // Disabling the same id a second time must neither add it again nor move it.
    s.DisableService(5);
    EXPECT_EQ(s.disabledServices, (std::vector<int>{5, 9}));
    EXPECT_TRUE(s.IsServiceDisabled(9));
    EXPECT_FALSE(s.IsServiceDisabled(1));
    // The remove calls take a position in the list, not an id. With 5 and 9 in the list, position
    // 2 is past the end and gives false; position 0 takes out the 5 and leaves the 9.
    EXPECT_FALSE(s.RemoveDisabledService(2));
    EXPECT_TRUE(s.RemoveDisabledService(0));
    EXPECT_EQ(s.disabledServices, (std::vector<int>{9}));

    s.DisableLanguage(46);
    s.DisableLanguage(17);
    s.DisableLanguage(46);
    EXPECT_EQ(s.disabledLanguages, (std::vector<int>{46, 17}));
    EXPECT_TRUE(s.IsLanguageDisabled(17));
    EXPECT_FALSE(s.IsLanguageDisabled(9));
    EXPECT_TRUE(s.RemoveDisabledLanguage(1));
    // The same call fails the second time, because after the 17 is gone the list has one entry and
    // position 1 no longer exists.
    EXPECT_FALSE(s.RemoveDisabledLanguage(1));
    EXPECT_EQ(s.disabledLanguages, (std::vector<int>{46}));

    handoff::ApplyServicesOrder(std::vector<int>{9, 1});
    EXPECT_EQ(s.servicesOrder, (std::vector<int>{9, 1}));
    // Called without a list, it must leave the order set two lines above as it is, and not empty
    // it or bring back the default.
    handoff::ApplyServicesOrder();
    EXPECT_EQ(s.servicesOrder, (std::vector<int>{9, 1}));
}

TEST(SettingsPlacement, TextForm) {
    WINDOWPLACEMENT p{};
    p.length = sizeof(p);
    p.showCmd = SW_SHOWNORMAL;
    p.ptMinPosition = {-1, -1};
    p.ptMaxPosition = {-1, -1};
    p.rcNormalPosition = {10, 20, 300, 400};
    // The text is the 44 bytes of the structure in memory order, two hex digits a byte, 88 in all.
    // Numbers are therefore little-endian: length 44 is 2C000000, and the right edge 300, which is
    // 0x12C, becomes 2C010000. The two points of -1 give the run of 32 F's.
    const std::wstring expected = L"2C000000"
                                  L"00000000"
                                  L"01000000"
                                  L"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"
                                  L"0A000000"
                                  L"14000000"
                                  L"2C010000"
                                  L"90010000";
    EXPECT_EQ(settings::PlacementToText(p), expected);
    EXPECT_TRUE(SamePlacement(settings::PlacementFromText(expected), p));

    // Writing uses capital digits, but reading has to accept small ones as well.
    std::wstring lower = expected;
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(towlower(c));
    }
    EXPECT_TRUE(SamePlacement(settings::PlacementFromText(lower), p));

    const WINDOWPLACEMENT sample = SamplePlacement(7);
    EXPECT_TRUE(SamePlacement(settings::PlacementFromText(settings::PlacementToText(sample)), sample));
    EXPECT_EQ(settings::PlacementToText(WINDOWPLACEMENT{}), std::wstring(88, L'0'));

    // One digit too few, one too many, or none at all gives an all-zero placement; no part of the
    // text is used. A half-read placement could put a window in a place nobody chose.
    EXPECT_TRUE(SamePlacement(settings::PlacementFromText(expected.substr(0, 87)), WINDOWPLACEMENT{}));
    EXPECT_TRUE(SamePlacement(settings::PlacementFromText(expected + L"0"), WINDOWPLACEMENT{}));
    EXPECT_TRUE(SamePlacement(settings::PlacementFromText(L""), WINDOWPLACEMENT{}));

    // Characters that are not digits count as 0: "zG" is 00 and "-1" is 01.
    std::wstring junk = L"zG" + std::wstring(6, L'0') + L"-1" + std::wstring(78, L'0');
    // The text is 2 + 6 + 2 + 78 = 88 characters long, so it passes the length check and the
    // digits are really read. The first eight make up length, which stays 0; the next eight start
    // with the byte 01, so flags becomes 1.
    const WINDOWPLACEMENT fromJunk = settings::PlacementFromText(junk);
    EXPECT_EQ(fromJunk.length, 0u);
    EXPECT_EQ(fromJunk.flags, 1u);
    EXPECT_EQ(fromJunk.showCmd, 0u);
}

// The Dpi key beside a placement: missing (0) and 96 are the same, and only the
// size follows the scale.
TEST(SettingsPlacement, ScaledToTheScreenItIsShownOn) {
    WINDOWPLACEMENT saved = SamplePlacement(0);
    saved.rcNormalPosition = {100, 50, 900, 650}; // 800 x 600
    struct Case {
        int savedDpi;
        int dpi;
        RECT normal;
    };
    // The left and top edges stay, and width and height are multiplied by new Dpi / saved Dpi.
    // From 96 to 144 the size 800 x 600 becomes 1200 x 900, so the right edge is 100 + 1200 = 1300
    // and the bottom 50 + 900 = 950. From 144 to 96 the width is 533.3, kept as 533, which gives
    // 633. A 0 counts as 96 on either side.
    const Case cases[] = {
        {0, 96, {100, 50, 900, 650}},    {96, 96, {100, 50, 900, 650}},   {0, 144, {100, 50, 1300, 950}},
        {96, 144, {100, 50, 1300, 950}}, {144, 144, {100, 50, 900, 650}}, {144, 96, {100, 50, 633, 450}},
        {144, 0, {100, 50, 633, 450}},
    };
    for (const Case& c : cases) {
        const WINDOWPLACEMENT shown = settings::PlacementAtDpi(saved, c.savedDpi, c.dpi);
        // Starts from the saved placement and changes just the rectangle, so the comparison also
        // proves that flags, show command and both points come through unscaled.
        WINDOWPLACEMENT expected = saved;
        expected.rcNormalPosition = c.normal;
        EXPECT_TRUE(SamePlacement(shown, expected))
            << c.savedDpi << " to " << c.dpi << ": " << shown.rcNormalPosition.left << "," << shown.rcNormalPosition.top
            << "," << shown.rcNormalPosition.right << "," << shown.rcNormalPosition.bottom;
    }
    EXPECT_EQ(settings::PlacementDpi(0), 96);
    EXPECT_EQ(settings::PlacementDpi(144), 144);
    // A placement that was never saved must stay all zero when scaled, since that is how it is
    // told from a real one.
    EXPECT_TRUE(SamePlacement(settings::PlacementAtDpi(WINDOWPLACEMENT{}, 0, 144), WINDOWPLACEMENT{}));
}

TEST_F(SettingsTest, PlacementsLoadOnlyAtFullLength) {
    const std::wstring text = settings::PlacementToText(SamplePlacement(0));
    std::wstring lower = text;
    for (wchar_t& c : lower) {
        c = static_cast<wchar_t>(towlower(c));
    }
    // One document tries four forms, one for each window: a digit short, a digit too long, small
    // letters at the right length, and a number instead of text. Only the third may be taken, and
    // a bad neighbour must not spoil it.
    const std::wstring document = L"{\"General\":{\"WindowMainPlacement\":\"" + text.substr(0, 87) +
                                  L"\",\"WindowOptionsPlacement\":\"" + text + L"0" +
                                  L"\",\"WindowKeyboardPlacement\":\"" + lower + L"\",\"WindowHistoryPlacement\":12}}";
    ASSERT_TRUE(LoadText(document));
    EXPECT_TRUE(SamePlacement(GetSettings().windowMainPlacement, WINDOWPLACEMENT{}));
    EXPECT_TRUE(SamePlacement(GetSettings().windowOptionsPlacement, WINDOWPLACEMENT{}));
    EXPECT_TRUE(SamePlacement(GetSettings().windowKeyboardPlacement, SamplePlacement(0)));
    EXPECT_TRUE(SamePlacement(GetSettings().windowHistoryPlacement, WINDOWPLACEMENT{}));
}

TEST_F(SettingsTest, SaveThenLoadGivesTheSameRecord) {
    FillNonDefault(GetSettings());
    // An unset placement goes through the save too. It has to be written as 88 zeros and not left
    // out, which is checked in the file's text further down.
    GetSettings().windowHistoryPlacement = WINDOWPLACEMENT{};
    // This must be a copy. GetSettings returns the shared record, and a reference to it would be
    // wiped by the reset below, after which the record would be compared with itself.
    const Settings saved = GetSettings();
    ASSERT_TRUE(settings::SaveSettingsTo(OptionsPath()));

    // Without this reset the load could do nothing at all and the comparison would still pass on
    // what was left in memory.
    settings::ResetSettings();
    ASSERT_TRUE(settings::LoadSettingsFrom(OptionsPath()));
    ExpectSameRecord(GetSettings(), saved);

    std::wstring text;
    ASSERT_TRUE(json::ReadTextFile(OptionsPath(), text));
    const auto root = json::ParseObject(text);
    ASSERT_TRUE(root);
    const json::Object* general = root->GetObject(L"General");
    ASSERT_NE(general, nullptr);
    ASSERT_NE(general->GetString(L"WindowHistoryPlacement"), nullptr);
    EXPECT_EQ(general->GetString(L"WindowHistoryPlacement")->Get(), std::wstring(88, L'0'));
    ASSERT_NE(general->GetBoolean(L"MouseModeOn"), nullptr);
    const json::Object* hotKeys = root->GetObject(L"HotKeys");
    ASSERT_NE(hotKeys, nullptr);
    // This key is understood when loading but is not written back. If it were written as true, it
    // would override the saved HotKeyMainWindow on the next load.
    EXPECT_EQ(hotKeys->Get(L"UseDoubleCtrl"), nullptr);
    ASSERT_NE(hotKeys->GetInteger(L"HotKeyMainWindow"), nullptr);
    EXPECT_EQ(hotKeys->GetInteger(L"HotKeyMainWindow")->Get(), 65535);
    EXPECT_EQ(hotKeys->GetInteger(L"HotKeyPopupWindow")->Get(), 0x8000 | 0x200 | 'T');
    ASSERT_NE(root->GetArray(L"ServicesOrder"), nullptr);
    ASSERT_EQ(root->GetArray(L"ServicesOrder")->Count(), 4u);
    // The second 1 of the order 11, 1, 1, 5: the repeat reached the file.
    EXPECT_EQ(root->GetArray(L"ServicesOrder")->AtInteger(1)->Get(), 1);
    EXPECT_NE(root->GetArray(L"DisabledServices"), nullptr);
    EXPECT_NE(root->GetArray(L"DisabledLanguages"), nullptr);
}

TEST_F(SettingsTest, WrittenFileHoldsEveryKeyInOrder) {
    FillNonDefault(GetSettings());
    ASSERT_TRUE(settings::SaveSettingsTo(OptionsPath()));
    std::wstring text;
    ASSERT_TRUE(json::ReadTextFile(OptionsPath(), text));
    const auto root = json::ParseObject(text);
    ASSERT_TRUE(root);

    std::vector<std::wstring> rootNames;
    std::vector<std::pair<std::wstring, std::vector<std::wstring>>> sections;
    for (const StoredKey& stored : kStoredKeys) {
        SCOPED_TRACE(testing::Message() << (stored.section ? stored.section : L"(root)") << "." << stored.key);
        // For a root array the key itself is the name expected in the root; for the rest it is the
        // section's name.
        const std::wstring rootName = stored.section ? stored.section : stored.key;
        // A name is added only when it differs from the last one, so the 26 rows of General give
        // one entry. The matching entry in `sections` is made at the same moment, which is why
        // sections.back() below is the section of the current row.
        if (rootNames.empty() || rootNames.back() != rootName) {
            rootNames.push_back(rootName);
            if (stored.section) {
                sections.push_back({rootName, {}});
            }
        }
        // `holder` and the values found through it point into the document that `root` owns, so
        // they are valid only as long as `root` is.
        const json::Object* holder = stored.section ? root->GetObject(stored.section) : root.get();
        ASSERT_NE(holder, nullptr);
        const json::Value* value = holder->Get(stored.key);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetKind(), stored.kind);
        if (stored.section) {
            sections.back().second.push_back(stored.key);
        } else {
            const json::Array* array = root->GetArray(stored.key);
            ASSERT_NE(array, nullptr);
            // FillNonDefault gave all three lists entries. An empty array here would let the loop
            // below pass without having looked at a single element.
            EXPECT_GT(array->Count(), 0u);
            for (size_t i = 0; i < array->Count(); ++i) {
                EXPECT_NE(array->AtInteger(i), nullptr) << "element " << i;
            }
        }
    }
    // Nothing more, and everything in its place.
    EXPECT_EQ(MemberNames(*root), rootNames);
    for (const auto& [name, keys] : sections) {
        ASSERT_NE(root->GetObject(name), nullptr) << name;
        EXPECT_EQ(MemberNames(*root->GetObject(name)), keys) << name;
    }
}

TEST_F(SettingsTest, PasswordIsStoredProtected) {
    // Starts from the current connection and changes just the password, because
    // SetConnectionSettings replaces all of its fields together.
    net::ConnectionSettings connection = settings::GetConnectionSettings();
    connection.password = L"Secret-p\x00E4ssword";
    settings::SetConnectionSettings(connection);
    ASSERT_TRUE(settings::SaveSettingsTo(OptionsPath()));

    const std::string bytes = ReadFileBytes(OptionsPath());
    // The search stops before the first letter outside ASCII, whose bytes depend on the file's
    // encoding; the part before it would be the same in UTF-8 and in any ASCII-based encoding.
    EXPECT_EQ(bytes.find("Secret-p"), std::string::npos);
    // The same check for UTF-16 text: six characters of two bytes each are 12 bytes. The length
    // has to be given, since every second byte is zero and would end a plain C string.
    const std::string wide(reinterpret_cast<const char*>(L"Secret"), 12);
    EXPECT_EQ(bytes.find(wide), std::string::npos);

    std::wstring text;
    ASSERT_TRUE(json::ReadTextFile(OptionsPath(), text));
    const auto root = json::ParseObject(text);
    ASSERT_TRUE(root && root->GetObject(L"Proxy") && root->GetObject(L"Proxy")->GetString(L"Password"));
    const std::wstring stored = root->GetObject(L"Proxy")->GetString(L"Password")->Get();
    EXPECT_FALSE(stored.empty());
    // The stored text may contain nothing but Base64 characters, so it needs no escaping inside a
    // JSON string.
    EXPECT_EQ(stored.find_first_not_of(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::wstring::npos);

    settings::ResetSettings();
    EXPECT_TRUE(GetSettings().password.empty());
    ASSERT_TRUE(settings::LoadSettingsFrom(OptionsPath()));
    EXPECT_TRUE(settings::GetConnectionSettings().password == L"Secret-p\x00E4ssword");
}

TEST_F(SettingsTest, PasswordThatIsNotProtectedIsUsedAsIs) {
    // Plain text, text that is valid Base64 but no protected data, and nothing.
    for (const wchar_t* plain : {L"hunter2", L"QUJDRA==", L"not base64 !"}) {
        // The password is pasted into the document unescaped, which works as long as none of the
        // samples contains a quote or a backslash.
        ASSERT_TRUE(LoadText(std::wstring(LR"({"Proxy":{"Password":")") + plain + L"\"}}"));
        EXPECT_TRUE(GetSettings().password == plain);
    }

    // After the next save it is stored protected.
    ASSERT_TRUE(LoadText(LR"({"Proxy":{"Password":"hunter2"}})"));
    ASSERT_TRUE(settings::SaveSettingsTo(OptionsPath()));
    EXPECT_EQ(ReadFileBytes(OptionsPath()).find("hunter2"), std::string::npos);
    settings::ResetSettings();
    ASSERT_TRUE(settings::LoadSettingsFrom(OptionsPath()));
    EXPECT_TRUE(GetSettings().password == L"hunter2");

    // An empty password is an empty string on disk.
    ASSERT_TRUE(LoadText(LR"({"Proxy":{"Password":""}})"));
    EXPECT_TRUE(GetSettings().password.empty());
    ASSERT_TRUE(settings::SaveSettingsTo(OptionsPath()));
    std::wstring text;
    ASSERT_TRUE(json::ReadTextFile(OptionsPath(), text));
    // Looks at the raw text of the file, so it also depends on the writer putting no space after
    // the colon. An empty password is kept readable as empty and is not turned into protected
    // data.
    EXPECT_NE(text.find(L"\"Password\":\"\""), std::wstring::npos);
}

TEST_F(SettingsTest, DamagedFiles) {
    // A root that is not an object, no text at all, or a document cut short (its settings
    // after the cut would silently become defaults): false, and the defaults stand.
    for (const wchar_t* text : {L"[1,2,3]", L"\"General\"", L"12", L"garbage", LR"({"General":{"TextSize":20,"MouseMo)",
                                LR"({"General":{"TextSize":20}, )"}) {
        // Filled again for each document, because a failed load has to bring back the defaults and
        // not leave the earlier values standing. The two fields checked below come from different
        // sections.
        FillNonDefault(GetSettings());
        EXPECT_FALSE(LoadText(text));
        EXPECT_EQ(GetSettings().translateServiceId, 1);
        EXPECT_EQ(GetSettings().host, L"");
    }
    FillNonDefault(GetSettings());
    ASSERT_TRUE(testing_support::WriteBytes(OptionsPath(), ""));
    // A file that exists but has no bytes counts as damaged and gives false, while a missing file
    // gives true in NoFileGivesDefaults. A caller can thus tell a first start from lost settings.
    EXPECT_FALSE(settings::LoadSettingsFrom(OptionsPath()));
    EXPECT_EQ(GetSettings().textSize, 9);

    // UTF-16 with a byte-order mark is read like UTF-8.
    const std::wstring utf16 = L"\xFEFF{\"General\":{\"TextSize\":30},\"Proxy\":{\"Host\":\"h\x00F6st\"}}";
    // On Windows a wchar_t is two bytes, low byte first, so copying the memory of the string gives
    // little-endian UTF-16, and the mark U+FEFF lands in the file as the bytes FF FE.
    ASSERT_TRUE(testing_support::WriteBytes(
        OptionsPath(), std::string(reinterpret_cast<const char*>(utf16.data()), utf16.size() * sizeof(wchar_t))));
    EXPECT_TRUE(settings::LoadSettingsFrom(OptionsPath()));
    EXPECT_EQ(GetSettings().textSize, 30);
    EXPECT_EQ(GetSettings().host, L"h\x00F6st");

    // And big-endian UTF-16 without a mark, which a hand edit in some editors gives.
    std::string bigEndian;
    // Writes the high byte of each character first: the opening brace, 0x007B, becomes 00 7B. With
    // no mark in front, the loader has only the bytes themselves to tell the encoding by.
    for (wchar_t c : std::wstring(L"{\"General\":{\"TextSize\":31}}")) {
        bigEndian += static_cast<char>(c >> 8);
        bigEndian += static_cast<char>(c & 0xFF);
    }
    ASSERT_TRUE(testing_support::WriteBytes(OptionsPath(), bigEndian));
    EXPECT_TRUE(settings::LoadSettingsFrom(OptionsPath()));
    EXPECT_EQ(GetSettings().textSize, 31);

    // An unreadable file can be kept aside, byte for byte, before a save replaces it.
    ASSERT_TRUE(testing_support::WriteBytes(OptionsPath(), "garbage {"));
    EXPECT_FALSE(settings::LoadSettingsFrom(OptionsPath()));
    // The file is moved, not copied: afterwards the old name is free for the next save and the
    // content is found under the same name with .unreadable added.
    ASSERT_TRUE(settings::KeepUnreadableOptions(OptionsPath()));
    EXPECT_FALSE(utils::FileExists(OptionsPath()));
    EXPECT_EQ(ReadFileBytes(OptionsPath() + L".unreadable"), "garbage {");

    // A path that cannot be read as a file.
    FillNonDefault(GetSettings());
    // The path of the folder exists but cannot be read as a file. That must count as a failure,
    // not as a missing file, and the defaults must stand here as well.
    EXPECT_FALSE(settings::LoadSettingsFrom(folder_.Path()));
    EXPECT_EQ(GetSettings().textSize, 9);
}

TEST_F(SettingsTest, AnOptionsFileAnotherProgramHeldIsNeverWrittenOver) {
    ASSERT_TRUE(WriteOptions(OptionsPath(), LR"({"General":{"TextSize":20}})"));
    std::string original;
    ASSERT_TRUE(testing_support::ReadBytes(OptionsPath(), original));
    {
        // A sharing mode of 0 makes other attempts to open the file fail as long as this handle is
        // open. The braces around it end the lock before the checks that follow.
        testing_support::HeldFile holder(OptionsPath(), 0);
        ASSERT_TRUE(holder.IsOpen());
        EXPECT_FALSE(settings::LoadOptionsFile(OptionsPath()));
    }
    EXPECT_EQ(GetSettings().textSize, 9) << "the defaults stand for this run";
    // The file is no longer locked at this point, so the refusal cannot come from the file system.
    // It has to be remembered from the failed LoadOptionsFile; otherwise this save would put the
    // defaults over settings that were never read.
    EXPECT_FALSE(settings::SaveOptionsFile(OptionsPath())) << "and never replace the user's settings";
    EXPECT_EQ(ReadFileBytes(OptionsPath()), original);
    // Keeping a file aside is for content that could not be understood; one that was merely locked
    // stays where it is, unchanged.
    EXPECT_FALSE(utils::FileExists(OptionsPath() + L".unreadable"));

    // Shared by an editor that has it open: read as usual, and saved.
    testing_support::HeldFile editor(OptionsPath(), FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    // A load that succeeds lifts the refusal from the earlier one, which the save at the end of
    // the test shows.
    ASSERT_TRUE(settings::LoadOptionsFile(OptionsPath()));
    EXPECT_EQ(GetSettings().textSize, 20);
    // Closed before saving, so the save is not tried against a file that another handle still has
    // open.
    editor.Close();
    EXPECT_TRUE(settings::SaveOptionsFile(OptionsPath()));
}

// Shared by the test's thread and the copying thread. The test raises `stop`, the other thread
// counts into `torn`, and the count is read only after that thread has ended.
struct CopyCheck {
    volatile LONG stop = 0;
    LONG torn = 0;
};

unsigned __stdcall CopyConnections(void* parameter) {
    auto* check = static_cast<CopyCheck*>(parameter);
    // Exchanging 0 for 0 changes nothing; it is a way to read the flag atomically while the other
    // thread may be setting it.
    while (InterlockedCompareExchange(&check->stop, 0, 0) == 0) {
        // The copy has to be taken whole in one call. Reading the fields one by one from
        // GetSettings() could meet a write halfway. An empty host is exempt from the port rule
        // below, because a reset leaves the host empty with port 8080.
        const net::ConnectionSettings copy = settings::GetConnectionSettings();
        // Each writer sets all fields from one value; a copy must never mix two.
        if (copy.host.size() != copy.password.size() || copy.host != copy.username ||
            (!copy.host.empty() && copy.port != copy.host.size())) {
            InterlockedIncrement(&check->torn);
        }
    }
    return 0;
}

TEST_F(SettingsTest, ConnectionSettingsAreCopiedWhole) {
    net::ConnectionSettings connection;
    connection.timeout = 1234;
    connection.proxyType = net::ProxyType::Manual;
    // Host, user name, password and port already keep the rule the thread checks, with a length of
    // 1 throughout, so its first copies are valid even before the loop has written anything.
    connection.host = L"h";
    connection.port = 1;
    connection.username = L"h";
    connection.password = L"p";
    settings::SetConnectionSettings(connection);
    const net::ConnectionSettings copy = settings::GetConnectionSettings();
    EXPECT_EQ(copy.timeout, 1234);
    EXPECT_EQ(copy.proxyType, net::ProxyType::Manual);
    EXPECT_EQ(GetSettings().host, L"h");

    CopyCheck check;
    // The thread gets a pointer to `check` on this function's stack, so the function must not
    // return before the thread has ended. That is why there is no ASSERT between a successful
    // start and the wait below.
    const HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, CopyConnections, &check, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 1 to 1 + 39 * 7 = 274 and the letter changes with each pass, so a copy
        // made of two writes shows as a mismatch. For i = 1 the host is eight times 'b' and the
        // port is 8.
        const size_t length = 1 + static_cast<size_t>(i % 40) * 7;
        connection.host.assign(length, static_cast<wchar_t>(L'a' + i % 26));
        connection.username = connection.host;
        connection.password.assign(length, L'x');
        connection.port = static_cast<uint32_t>(length);
        settings::SetConnectionSettings(connection);
        if (i % 1000 == 0) {
            // A reset writes the same fields as SetConnectionSettings, so it too must not be seen
            // half done by the copying thread.
            settings::ResetSettings();
        }
    }
    // The order matters: raise the flag, wait for the thread to leave its loop, close the handle,
    // and only then read the count. Waiting without the flag would not end.
    InterlockedExchange(&check.stop, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(check.torn, 0);
}

// Works on the real Run key of the user who runs the tests, so the value found there is kept in
// SetUp and put back in TearDown. The key stays open in between.
class StartWithWindowsTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

    void SetUp() override {
        // Opens the key, or creates it if this account has none yet, with the rights to read and
        // write that the helpers below need.
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr),
            ERROR_SUCCESS);
        wchar_t buffer[MAX_PATH] = {};
        ASSERT_GT(GetModuleFileNameW(nullptr, buffer, MAX_PATH), 0u);
        program_ = buffer;
        // Has to be read before a test changes anything. `had_` tells a value that was not there,
        // which TearDown must delete, from one that must be written back.
        had_ = ReadValue(previous_);
    }

    void TearDown() override {
        if (had_) {
            WriteValue(previous_);
        } else {
            RegDeleteValueW(key_, L"Linguarist");
        }
        RegCloseKey(key_);
    }

    bool ReadValue(std::wstring& value) const {
        wchar_t buffer[1024] = {};
        // Leaves room for one more character. The buffer starts as zeros and a registry string may
        // be stored without its end mark, so the last character always stays zero and the text
        // ends inside the buffer.
        DWORD size = sizeof(buffer) - sizeof(wchar_t);
        DWORD type = 0;
        if (RegQueryValueExW(key_, L"Linguarist", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS) {
            return false;
        }
        value = buffer;
        return type == REG_SZ;
    }

    void WriteValue(const std::wstring& value) const {
        // The size of a REG_SZ value is given in bytes and includes the end mark, hence (size + 1)
        // times the size of a wchar_t.
        ASSERT_EQ(RegSetValueExW(key_, L"Linguarist", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
    std::wstring program_;
    std::wstring previous_;
    bool had_ = false;
};

TEST_F(StartWithWindowsTest, SetReadAndRemove) {
    ASSERT_TRUE(settings::SetStartWithWindows(true));
    std::wstring value;
    ASSERT_TRUE(ReadValue(value));
    // The path is written in quotes, so that a folder name with a space does not split the command
    // when Windows runs it.
    EXPECT_EQ(value, L"\"" + program_ + L"\"");
    EXPECT_TRUE(settings::IsStartWithWindows());

    // Written by hand: the bare path counts, anything else does not.
    WriteValue(program_);
    EXPECT_TRUE(settings::IsStartWithWindows());
    std::wstring otherCase = program_;
    for (wchar_t& c : otherCase) {
        c = static_cast<wchar_t>(towupper(c));
    }
    // The comparison is exact as to capitals and small letters. If the program's path is all
    // capitals already, changing the case gives the same text and there is nothing to test.
    if (otherCase != program_) {
        WriteValue(otherCase);
        EXPECT_FALSE(settings::IsStartWithWindows());
    }
    // A value that starts this program with an argument counts as something else, as does a path
    // whose opening quote is never closed.
    WriteValue(L"\"" + program_ + L"\" /minimized");
    EXPECT_FALSE(settings::IsStartWithWindows());
    WriteValue(L"\"" + program_);
    EXPECT_FALSE(settings::IsStartWithWindows());

    ASSERT_TRUE(settings::SetStartWithWindows(false));
    // Switching off removes the value itself and does not leave an empty one behind.
    EXPECT_FALSE(ReadValue(value));
    EXPECT_FALSE(settings::IsStartWithWindows());
    // Switching off when there is nothing to remove must still report success.
    EXPECT_TRUE(settings::SetStartWithWindows(false));
}

} // namespace
