/*
 * Loads translation files and checks the texts that reach callers, window controls, observers and
 * combo boxes, and the placeholder filling applied to such texts. The first tests write small
 * lang.json files into a temporary Locales folder, load them by language number and compare with
 * the string table linked into the test program, which is the fallback for missing entries. The
 * last tests find the repository's own Locales folder from the source path and hold each
 * translation against the English template, using a stricter reader than the program's. A Locale
 * must be loaded before its file's texts appear; until then lookups give the built-in ones.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/LanguageList.h"
#include "json/TextFile.h"
#include "json/Value.h"
#include "languages/Languages.h"
#include "locale/Locale.h"
#include "locale/LocaleList.h"
#include "resource.h"
#include "services/ServicesFactory.h"
#include "support/TempFolder.h"
#include "utils/TextConversion.h"
#include "utils/TextFormat.h"

namespace {

using locale::Locale;
using testing_support::TempFolder;

// Numbers of the language table, as Load takes them. The list tests also rely on them for
// pictures: apart from the Portuguese entry, a language's image index is its number minus one.
constexpr int kDutch = 16;
constexpr int kEnglish = 17;
constexpr int kFrench = 21;
constexpr int kGerman = 23;
constexpr int kPortuguese = 44;

// The string table's text, read the ordinary way (into a buffer).
std::wstring ResourceString(UINT id) {
    wchar_t buffer[4096] = {};
    // A missing id gives length 0 and so an empty string, which makes it indistinguishable from an
    // empty entry. Text longer than the buffer would be cut off at 4095 characters.
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, buffer, static_cast<int>(std::size(buffer)));
    return std::wstring(buffer, length > 0 ? static_cast<size_t>(length) : 0);
}

std::string Utf8(const std::wstring& text) {
    std::string bytes;
    // The conversion runs first and its failure is accepted for empty text, where there is nothing
    // to convert.
    EXPECT_TRUE(utils::WideToCodePage(text, CP_UTF8, bytes) || text.empty());
    return bytes;
}

// Writes unit by unit without pairing surrogates, so a test can put a lone one into a file, and
// adds no byte order mark. The letter A, 0x0041, becomes 41 00 in little-endian order and 00 41 in
// big-endian order.
std::string Utf16(const std::wstring& text, bool bigEndian) {
    std::string bytes;
    for (wchar_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>((unit >> 8) & 0xFF);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

// A program-like folder with a Locales folder in it.
class LocalesFolder {
public:
    // root_ is built from folder_, which is therefore declared first. The directory is made here
    // because the temporary folder does not contain it yet.
    LocalesFolder() : root_(folder_.File(L"Locales")) { CreateDirectoryW(root_.c_str(), nullptr); }

    const std::wstring& Root() const { return root_; }

    // The result of CreateDirectoryW is ignored on purpose: a test may add the same language again
    // to replace its file, and the folder then exists already.
    std::wstring Add(const std::wstring& name) const {
        const std::wstring path = root_ + L"\\" + name;
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }
    // Goes through the program's own text writer; tests that care about the exact encoding use
    // AddBytes instead.
    void AddJson(const std::wstring& name, const std::wstring& json) const {
        EXPECT_TRUE(json::WriteTextFile(Add(name) + L"\\lang.json", json));
    }
    // Writes the bytes as given, so damaged or unusual encodings reach the reader unchanged.
    void AddBytes(const std::wstring& name, const std::string& bytes) const {
        EXPECT_TRUE(testing_support::WriteBytes(Add(name) + L"\\lang.json", bytes));
    }

private:
    TempFolder folder_;
    std::wstring root_;
};

// A plain top-level window to carry controls.
HWND CreateHost(const wchar_t* title) {
    // A window class can be registered once per process under a name, so the static initialiser
    // runs on the first call and later hosts reuse the class.
    static const ATOM atom = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"LocaleTestHost";
        return RegisterClassW(&windowClass);
    }();
    EXPECT_NE(atom, 0);
    // The caller owns the window and must destroy it, which takes its children along. It is
    // created hidden.
    return CreateWindowExW(0, L"LocaleTestHost", title, WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// For a child window the menu parameter of CreateWindowExW carries the control id, hence the cast.
// This id is what ApplyTexts matches with the numbers in the file.
HWND AddChild(HWND parent, const wchar_t* className, const wchar_t* text, int id, DWORD style = 0) {
    return CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 80, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

std::wstring Text(HWND window) {
    wchar_t buffer[256] = {};
    // Gives at most 255 characters, enough for the short captions used here, and an empty string
    // for a window without text.
    GetWindowTextW(window, buffer, static_cast<int>(std::size(buffer)));
    return buffer;
}

// Several observers share one vector and add their own address to it, so the vector shows both who
// was called and in what order.
class RecordingObserver : public locale::LocaleObserver {
public:
    explicit RecordingObserver(std::vector<const RecordingObserver*>& calls) : calls_(calls) {}
    void OnLocaleChanged() override {
        // Recorded before onCall runs, so the call is noted even when the callback changes the
        // list of observers.
        calls_.push_back(this);
        if (onCall) {
            onCall();
        }
    }
    std::function<void()> onCall;

private:
    // Held by reference: the vector has to outlive the observers, so the tests declare it first.
    std::vector<const RecordingObserver*>& calls_;
};

TEST(Locale, StringsFallBackFromLocaleToTableToNumber) {
    // Most later expectations compare with built-in texts. If the resources were not linked in,
    // they would all fail for a reason unrelated to the locale, so this stops early.
    ASSERT_EQ(ResourceString(173), L"Swap languages") << "string table missing from the test program";
    LocalesFolder folder;
    folder.AddJson(L"German", LR"({"Strings": [[171, "Übersetzung löschen"], [172, ""]]})");
    Locale locale(folder.Root());

    // Nothing loaded yet: the built-in table, then the number.
    EXPECT_EQ(locale.GetString(171), L"Clear the current translation (Ctrl+N)");
    // Id 175 is in neither source, so its own number is the last resort and a caller still gets
    // something visible.
    EXPECT_EQ(locale.GetString(175), L"175");
    EXPECT_EQ(locale::GetString(175), L"175");
    EXPECT_EQ(locale::GetString(32816), L"Help\tF1");

    // From here three sources answer: 171 and 172 come from the file, 173 from the table, and 175
    // and 54321 turn into their digits.
    ASSERT_TRUE(locale.Load(kGerman));
    EXPECT_EQ(locale.GetString(171), L"Übersetzung löschen");
    EXPECT_EQ(locale.GetString(172), L"") << "an empty text in the locale is still the locale's text";
    EXPECT_EQ(locale.GetString(173), L"Swap languages");
    EXPECT_EQ(locale.GetString(175), L"175");
    EXPECT_EQ(locale.GetString(54321), L"54321");
    // The id is above the largest signed 32-bit value; formatted as signed it would read
    // -294967296.
    EXPECT_EQ(locale.GetString(4000000000u), L"4000000000");
}

TEST(Locale, MalformedMembersAreSkippedOneByOne) {
    LocalesFolder folder;
    // Each bad element stands beside good ones, so the test shows that a wrong type or count costs
    // that element and nothing around it. The id 4294967483 is 2^32 + 187, and keeping its low 32
    // bits makes it entry 187.
    folder.AddJson(L"German", LR"({
        "LanguageCode": 5, "LanguageName": "Deutsch", "Author": ["nobody"],
        "Strings": [
            [181, "three", "values"], ["182", "id as string"], [183], 7, [184, 5], [185.0, "double id"],
            [186, "Umschrift: "], [4294967483, "low 32 bits of the id"]
        ],
        "Windows": [
            5, "text", {"Caption": "no id"}, {"Id": "2", "Caption": "id as string"},
            {"Id": 3, "Caption": 7, "Controls": {"1067": "not an array"}},
            {"Id": 10, "Caption": "Grundlagen", "Controls": [[1045, "Mit Windows starten"], [1046], ["1063", "x"],
                                                             [1122, "a", "b"], [1064, 9]]},
            {"Id": 11, "Caption": "Verbindung", "Controls": "bad"}
        ]
    })");
    Locale locale(folder.Root());
    ASSERT_TRUE(locale.Load(kGerman));

    EXPECT_EQ(locale.LanguageName(), L"Deutsch");
    // The file holds the number 5 here and an array for the author; values that are not strings
    // leave the member empty.
    EXPECT_EQ(locale.LanguageCode(), L"");
    EXPECT_EQ(locale.Author(), L"");
    // These ids appear in the file only in malformed pairs, such as three values, a string id or
    // the double 185.0. The second check proves that the table really has a text to fall back on.
    for (UINT id : {181u, 182u, 183u, 184u, 185u}) {
        EXPECT_EQ(locale.GetString(id), ResourceString(id)) << id;
        EXPECT_FALSE(ResourceString(id).empty()) << id;
    }
    EXPECT_EQ(locale.GetString(186), L"Umschrift: ");
    EXPECT_EQ(locale.GetString(187), L"low 32 bits of the id");

    // The second argument is the caption to use when there is no record. The record with "Id": "2"
    // does not count, since its id is a string.
    EXPECT_EQ(locale.WindowCaption(2, L"Options"), L"Options");
    EXPECT_EQ(locale.WindowCaption(3, L"History"), L"") << "a record without a string caption has an empty one";
    EXPECT_EQ(locale.WindowCaption(10, L"Basics"), L"Grundlagen");
    // A Controls member of the wrong type loses the controls but not the caption.
    EXPECT_EQ(locale.WindowCaption(11, L"Connection"), L"Verbindung");
    EXPECT_EQ(locale.WindowCaption(12, L"Services"), L"Services");

    // The same file is now applied to real controls. Of the pairs for window 10 just the one for
    // 1045 is well formed, so the other four controls must keep the texts they were created with.
    HWND host = CreateHost(L"Basics");
    ASSERT_NE(host, nullptr);
    HWND start = AddChild(host, L"Button", L"Start with Windows", 1045, BS_AUTOCHECKBOX);
    HWND general = AddChild(host, L"Static", L"General", 1046);
    HWND autoDetect = AddChild(host, L"Static", L"Auto-Detect Languages", 1063);
    HWND history = AddChild(host, L"Button", L"Enable history", 1122, BS_AUTOCHECKBOX);
    HWND historyTitle = AddChild(host, L"Static", L"History", 1064);
    EXPECT_TRUE(locale.ApplyTexts(host, 10));
    EXPECT_EQ(Text(host), L"Grundlagen");
    EXPECT_EQ(Text(start), L"Mit Windows starten");
    EXPECT_EQ(Text(general), L"General");
    EXPECT_EQ(Text(autoDetect), L"Auto-Detect Languages");
    EXPECT_EQ(Text(history), L"Enable history");
    EXPECT_EQ(Text(historyTitle), L"History");
    DestroyWindow(host);
}

TEST(Locale, LanguageNamesFallBackOneByOneToTheTable) {
    LocalesFolder folder;
    // The raw string needs the delimiter json because a name in it ends with a closing parenthesis
    // followed by a quote, which would end a plain raw string.
    folder.AddJson(L"German", LR"json({
        "Strings": [[245, "Automatisch erkennen"]],
        "Languages": [
            [17, "Englisch"], [23], ["21", "Französisch"], [46, 7], [50, "Spanisch", "x"], 9,
            [31, ""], [0, "Unbekannt"], [1, "Auto"], [60, "zu weit"], [11, "Chinesisch (vereinfacht)"],
            [17, "Englisch (später)"]
        ]
    })json");
    Locale locale(folder.Root());
    // Names are available without any load, so lists can be filled before a locale is chosen.
    EXPECT_EQ(locale.ShownLanguageName(17), L"English") << "nothing loaded: the table's name";
    EXPECT_EQ(locale.ShownLanguageName(1), L"Auto-Detect");
    ASSERT_TRUE(locale.Load(kGerman));

    // Each row pairs a number with the name expected after the German file. A bad pair falls back
    // to the table's English name for that language alone, and numbers outside the real languages
    // give "Unknown" whatever the file says.
    const struct {
        int language;
        std::wstring shown;
    } cases[] = {
        {17, L"Englisch (später)"}, // a later pair replaces an earlier one, as in Strings
        {11, L"Chinesisch (vereinfacht)"},
        {23, L"German"},              // no name
        {21, L"French"},              // number as a string
        {46, L"Russian"},             // name not a string
        {50, L"Spanish"},             // three values
        {31, L"Italian"},             // an empty name is no name
        {0, L"Unknown"},              // not a language: the locale cannot rename it
        {1, L"Automatisch erkennen"}, // Auto-Detect is the locale's string, not a language entry
        {60, L"Unknown"},
        {-3, L"Unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(locale.ShownLanguageName(c.language), c.shown) << c.language;
    }
    EXPECT_STREQ(languages::LanguageName(17), L"English") << "the table's names stay English";

    // Another locale without the member takes every name from the table again.
    folder.AddJson(L"French", LR"({"LanguageName": "Français"})");
    // A load replaces the whole state: German names that stayed behind would show up in a French
    // interface.
    ASSERT_TRUE(locale.Load(kFrench));
    EXPECT_EQ(locale.ShownLanguageName(17), L"English");
    EXPECT_EQ(locale.ShownLanguageName(1), L"Auto-Detect");
}

TEST(Locale, SortsByShownNamesInTheInterfaceLanguagesCollation) {
    // Code-unit order would put "Birne" before "apfel" and "Ölisch" after "Pisch".
    LocalesFolder folder;
    // The names are invented for numbers 2 to 6 so that the order can depend on nothing but the
    // file. Auto-Detect gets a name starting with Z, which would put it last if it were sorted
    // like the others.
    folder.AddJson(L"German", LR"({"Strings": [[245, "Zuerst erkennen"]], "Languages": [
        [2, "Pisch"], [3, "Ölisch"], [4, "Birne"], [5, "apfel"], [6, "Obisch"]]})");
    Locale locale(folder.Root());
    ASSERT_TRUE(locale.Load(kGerman));
    std::vector<int> order{2, 3, 4, 1, 5, 6};
    locale.SortByShownName(order);
    // By name the order is apfel (5), Birne (4), Obisch (6), Ölisch (3), Pisch (2): case is not
    // decisive and Ö sorts with O, so the b of Obisch comes before the l of Ölisch. Entry 1 is put
    // in front of them.
    EXPECT_EQ(order, (std::vector<int>{1, 5, 4, 6, 3, 2})) << "Auto-Detect first, whatever its name";

    std::vector<int> none;
    locale.SortByShownName(none);
    EXPECT_TRUE(none.empty());
}

TEST(Locale, LaterDuplicatesWin) {
    LocalesFolder folder;
    // Repeated ids are resolved at two levels. Among strings and among one window's controls the
    // later pair wins; of two records for one window the later replaces the earlier entirely, so
    // the text for control 1004 is gone.
    folder.AddJson(L"German", LR"({
        "Strings": [[171, "first"], [171, "second"]],
        "Windows": [
            {"Id": 1, "Caption": "A", "Controls": [[1004, "x"]]},
            {"Id": 1, "Caption": "B", "Controls": [[1021, "y"], [1021, "z"]]}
        ]
    })");
    Locale locale(folder.Root());
    ASSERT_TRUE(locale.Load(kGerman));
    EXPECT_EQ(locale.GetString(171), L"second");
    EXPECT_EQ(locale.WindowCaption(1, L""), L"B");

    HWND host = CreateHost(L"Linguarist");
    ASSERT_NE(host, nullptr);
    HWND translate = AddChild(host, L"Button", L"Translate", 1004);
    HWND clear = AddChild(host, L"Button", L"New", 1021);
    EXPECT_TRUE(locale.ApplyTexts(host, 1));
    EXPECT_EQ(Text(translate), L"Translate") << "the later record replaces the earlier one whole";
    EXPECT_EQ(Text(clear), L"z");
    DestroyWindow(host);
}

TEST(Locale, ApplyTextsReachesOnlyStaticAndButtonChildren) {
    LocalesFolder folder;
    // Controls 100 to 106 and 0 are listed, apart from 103, so a control left unchanged below is
    // either unlisted or excluded by its class, its id or its parent.
    folder.AddJson(L"German", LR"({"Windows": [
        {"Id": 16, "Caption": "Tastenkürzel", "Controls": [
            [100, "Beschriftung"], [101, "Kontrollkästchen"], [102, "Eingabe"], [0, "ohne Id"],
            [104, ""], [105, "Enkel"], [106, "Großbuchstaben"]]},
        {"Id": 2, "Caption": "", "Controls": [[1, "Übernehmen"]]}
    ]})");
    Locale locale(folder.Root());

    HWND host = CreateHost(L"Hot keys");
    ASSERT_NE(host, nullptr);
    HWND label = AddChild(host, L"Static", L"label", 100);
    HWND check = AddChild(host, L"Button", L"check", 101, BS_AUTOCHECKBOX);
    HWND edit = AddChild(host, L"Edit", L"edit", 102);
    // Id 0 is what controls without an id of their own carry. The file lists it, yet the text must
    // stay, as otherwise one entry would overwrite every such control.
    HWND noId = AddChild(host, L"Button", L"no id", 0);
    HWND unlisted = AddChild(host, L"Static", L"unlisted", 103);
    HWND emptied = AddChild(host, L"Static", L"emptied", 104);
    // Its parent is the label, not the host, so its listed id must not be found: direct children
    // are the ones to be changed.
    HWND grandchild = AddChild(label, L"Static", L"grandchild", 105);
    HWND upper = AddChild(host, L"STATIC", L"upper", 106);
    ASSERT_TRUE(label && check && edit && noId && unlisted && emptied && grandchild && upper);

    EXPECT_FALSE(locale.ApplyTexts(host, 16)) << "nothing is applied before a locale is loaded";
    EXPECT_EQ(Text(host), L"Hot keys");
    ASSERT_TRUE(locale.Load(kGerman));

    // A missing record and a null window both return false and leave the title alone, so callers
    // need not test for them first.
    EXPECT_FALSE(locale.ApplyTexts(host, 3)) << "no record for the window id";
    EXPECT_FALSE(locale.ApplyTexts(nullptr, 16));
    EXPECT_EQ(Text(host), L"Hot keys");

    EXPECT_TRUE(locale.ApplyTexts(host, 16));
    EXPECT_EQ(Text(host), L"Tastenkürzel");
    EXPECT_EQ(Text(label), L"Beschriftung");
    EXPECT_EQ(Text(check), L"Kontrollkästchen");
    EXPECT_EQ(Text(edit), L"edit");
    EXPECT_EQ(Text(noId), L"no id");
    EXPECT_EQ(Text(unlisted), L"unlisted");
    // An empty control text is applied and clears the control, unlike an empty window caption,
    // which is passed over further down.
    EXPECT_EQ(Text(emptied), L"");
    EXPECT_EQ(Text(grandchild), L"grandchild");
    EXPECT_EQ(Text(upper), L"Großbuchstaben") << "the class is \"Static\" whatever spelling created it";

    // An empty caption leaves the title; WindowCaption still gives the empty one.
    HWND ok = AddChild(host, L"Button", L"OK", 1);
    EXPECT_TRUE(locale.ApplyTexts(host, 2));
    EXPECT_EQ(Text(host), L"Tastenkürzel");
    EXPECT_EQ(Text(ok), L"Übernehmen");
    EXPECT_EQ(locale.WindowCaption(2, L"Options"), L"");

    DestroyWindow(host);
    // The handle value is still stored here but no longer names a window, so the call has to
    // report failure.
    EXPECT_FALSE(locale.ApplyTexts(host, 16)) << "a destroyed window";
}

TEST(Locale, FailedLoadEmptiesTheLocaleAndTellsNobody) {
    LocalesFolder folder;
    folder.AddJson(L"German", LR"({"LanguageCode": "de", "LanguageName": "Deutsch", "Author": "Jemand",
                        "Strings": [[171, "Löschen"]], "Windows": [{"Id": 10, "Caption": "Grundlagen"}]})");
    // Three folders that fail for different reasons: valid JSON with the wrong root, an empty
    // file, and a well-formed file under a name that is not a real language.
    folder.AddJson(L"Italian", L"[\"an array, not an object\"]");
    folder.AddJson(L"Dutch", L"");
    folder.AddJson(L"Auto-Detect", LR"({"Strings": [[171, "auto"]]})");
    std::vector<const RecordingObserver*> calls;
    RecordingObserver observer(calls);
    Locale locale(folder.Root());
    locale.Register(&observer);

    ASSERT_TRUE(locale.Load(kGerman));
    // One successful load makes one call. The count is the base against which the failed loads are
    // compared.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(locale.LanguageCode(), L"de");
    EXPECT_EQ(locale.Author(), L"Jemand");

    const struct {
        int language;
        const char* why;
    } failures[] = {
        {kFrench, "no folder"}, {31, "root is not an object"}, {kDutch, "empty file"}, {1, "not a real language"},
        {0, "unknown"},         {60, "outside the table"},     {-5, "negative"}};
    for (const auto& failure : failures) {
        // German is loaded again before each failure. Without that the second case would start
        // from an already emptied locale and could not show that old texts are removed.
        ASSERT_TRUE(locale.Load(kGerman));
        const size_t before = calls.size();
        EXPECT_FALSE(locale.Load(failure.language)) << failure.why;
        EXPECT_EQ(calls.size(), before) << failure.why;
        // The number tried is kept even though the load failed; the help path below depends on
        // this to name the language the user asked for.
        EXPECT_EQ(locale.LanguageNumber(), failure.language) << failure.why;
        EXPECT_EQ(locale.GetString(171), L"Clear the current translation (Ctrl+N)") << failure.why;
        EXPECT_EQ(locale.LanguageName(), L"") << failure.why;
        EXPECT_EQ(locale.LanguageCode(), L"") << failure.why;
        EXPECT_EQ(locale.Author(), L"") << failure.why;
        EXPECT_EQ(locale.WindowCaption(10, L"Basics"), L"Basics") << failure.why;
        // True after a failed load too, so this does not tell whether texts came from a file. The
        // result of Load does.
        EXPECT_TRUE(locale.IsLoaded()) << failure.why;
    }
}

TEST(Locale, ObserversAreToldInRegistrationOrder) {
    LocalesFolder folder;
    folder.AddJson(L"German", LR"({"Strings": [[171, "Löschen"]]})");
    std::vector<const RecordingObserver*> calls;
    // Declared before the locale, so they are destroyed after it and the pointers it holds stay
    // valid for its whole life.
    RecordingObserver first(calls), second(calls), third(calls);
    Locale locale(folder.Root());
    locale.Register(&first);
    locale.Register(&second);
    locale.Register(&third);
    locale.Register(&first); // already there

    ASSERT_TRUE(locale.Load(kGerman));
    // The first observer was registered twice but appears once, at its original place.
    EXPECT_EQ(calls, (std::vector<const RecordingObserver*>{&first, &second, &third}));

    // Observers read the new texts when they are told.
    std::wstring seen;
    // Reads through the locale from inside the notification, which works only if the new texts are
    // in place before the observers are told and the call does not block itself.
    second.onCall = [&] { seen = locale.GetString(171); };
    calls.clear();
    locale.Unregister(&first);
    ASSERT_TRUE(locale.Load(kGerman));
    EXPECT_EQ(calls, (std::vector<const RecordingObserver*>{&second, &third}));
    EXPECT_EQ(seen, L"Löschen");

    // One observer removing a later one while being told: the removed one is not called.
    second.onCall = [&] { locale.Unregister(&third); };
    // The list changes while it is being walked. The third observer would have been next, so a
    // walk over a stale copy of the list would still call it, perhaps after it had been destroyed.
    calls.clear();
    ASSERT_TRUE(locale.Load(kGerman));
    EXPECT_EQ(calls, (std::vector<const RecordingObserver*>{&second}));
}

TEST(Locale, HelpFilePathNamesTheCurrentLanguage) {
    LocalesFolder folder;
    // An empty object is a valid locale: the load succeeds and every text comes from the table.
    folder.AddJson(L"German", L"{}");
    ASSERT_TRUE(json::WriteTextFile(folder.Root() + L"\\German\\help.txt", L"Hilfe"));
    Locale locale(folder.Root());
    std::wstring path;

    ASSERT_TRUE(locale.Load(kGerman));
    EXPECT_TRUE(locale.HelpFilePath(path));
    EXPECT_EQ(path, folder.Root() + L"\\German\\help.txt");

    std::wstring text;
    EXPECT_TRUE(locale.ReadHelpText(path, text));
    EXPECT_EQ(text, L"Hilfe");
    // A help file far larger than any help is refused, not read whole.
    ASSERT_TRUE(testing_support::WriteBytes(path, std::string(3 * 1024 * 1024, 'x')));
    EXPECT_FALSE(locale.ReadHelpText(path, text));
    // The text read a moment ago has to be cleared, or a caller that ignored the result would show
    // the old help.
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(path, folder.Root() + L"\\German\\help.txt");

    // The load fails, but French becomes the current language, so the path below names its folder.
    EXPECT_FALSE(locale.Load(kFrench));
    // A false result means that the file is not there; the path is filled in all the same.
    EXPECT_FALSE(locale.HelpFilePath(path));
    EXPECT_EQ(path, folder.Root() + L"\\French\\help.txt") << "the path tried is given for the message";
    EXPECT_FALSE(locale.ReadHelpText(path, text));
    EXPECT_EQ(path, folder.Root() + L"\\French\\help.txt");
}

TEST(Locale, GetStringIsSafeWhileAnotherThreadLoads) {
    LocalesFolder folder;
    std::wstring german = L"{\"Strings\": [[171, \"Löschen\"]";
    std::wstring dutch = L"{\"Strings\": [[171, \"Wissen\"]";
    // Two thousand extra entries per file make a load take long enough for reads to fall into the
    // middle of it. Id 2500 lies inside the range, and its text names the language it came from.
    for (int id = 1000; id < 3000; ++id) {
        german += L", [" + std::to_wstring(id) + L", \"de " + std::to_wstring(id) + L"\"]";
        dutch += L", [" + std::to_wstring(id) + L", \"nl " + std::to_wstring(id) + L"\"]";
    }
    folder.AddJson(L"German", german + L"]}");
    folder.AddJson(L"Dutch", dutch + L"]}");
    Locale locale(folder.Root());
    ASSERT_TRUE(locale.Load(kGerman));

    // Passed to the thread by address. The stop flag and the counters are changed with interlocked
    // calls because two threads use them.
    struct Shared {
        Locale* locale;
        volatile LONG stop;
        LONG reads;
        LONG wrong;
    } shared{&locale, 0, 0, 0};
    auto reader = [](void* parameter) -> DWORD {
        auto* s = static_cast<Shared*>(parameter);
        // Comparing with 0 and exchanging for 0 changes nothing; it is an atomic read of the flag.
        while (InterlockedCompareExchange(&s->stop, 0, 0) == 0) {
            const std::wstring text = s->locale->GetString(171);
            // The two lookups may fall on different sides of a load, so each is judged alone and
            // the pair need not be in one language.
            const std::wstring other = s->locale->GetString(2500);
            // The built-in text is accepted besides the two translations, since a read may fall
            // between the emptying and the filling of the locale. Anything else would be a torn or
            // destroyed string.
            if (text != L"Löschen" && text != L"Wissen" && text != L"Clear the current translation (Ctrl+N)") {
                InterlockedIncrement(&s->wrong);
            }
            if (other != L"de 2500" && other != L"nl 2500" && other != L"2500") {
                InterlockedIncrement(&s->wrong);
            }
            InterlockedIncrement(&s->reads);
        }
        return 0;
    };
    HANDLE thread = CreateThread(nullptr, 0, reader, &shared, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < 60; ++i) {
        // Alternating the languages makes each of the 60 loads replace the texts the other thread
        // is reading.
        ASSERT_TRUE(locale.Load(i % 2 == 0 ? kDutch : kGerman));
    }
    InterlockedExchange(&shared.stop, 1);
    // The counters are final and can be read plainly once the thread has ended.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    // Without a single read, zero wrong answers would prove nothing.
    EXPECT_GT(shared.reads, 0);
    EXPECT_EQ(shared.wrong, 0);
}

TEST(Locale, HugeAndBadlyEncodedFilesLoadWithoutHarm) {
    LocalesFolder folder;
    {
        // About 50 MB: many strings and a very long author.
        std::string big = "\xEF\xBB\xBF{\"LanguageName\": \"Gro\xC3\x9F\", \"Strings\": [";
        // Adds 200,000 well-formed entries, so the file is refused for its size and not for its
        // form.
        for (int id = 100000; id < 300000; ++id) {
            const std::string number = std::to_string(id);
            big.append("[").append(number).append(", \"text ").append(number).append("\"], ");
        }
        big += "[171, \"L\xC3\xB6schen\"]], \"Author\": \"";
        // Whatever is missing to 50 MB after the entries is filled up by the author's name; the
        // closing quote and brace come on top.
        const size_t authorLength = 50u * 1024 * 1024 - big.size();
        big.append(authorLength, 'a');
        big += "\"}";
        folder.AddBytes(L"German", big);
        // More than any translation of the program's texts: refused before it is read, so it cannot take the
        // machine's memory; the built-in texts stand.
        Locale locale(folder.Root());
        EXPECT_FALSE(locale.Load(kGerman));
        EXPECT_EQ(locale.GetString(171), L"Clear the current translation (Ctrl+N)");
        // The file contained this id. The bare number shows that nothing of it was taken over.
        EXPECT_EQ(locale.GetString(234567), L"234567");

        // Many strings in a file of a locale's size are all there.
        std::string many = "{\"Strings\": [";
        // Each entry takes 15 bytes, so 60,000 of them make about 900 KB: far more entries than a
        // real locale has, in a file still small enough to be read.
        for (int id = 100000; id < 160000; ++id) {
            many.append("[").append(std::to_string(id)).append(", \"t\"], ");
        }
        // Overwrites the large file of the same language, and the same Locale object loads it: an
        // earlier refusal must not prevent a later success.
        folder.AddBytes(L"German", many + "[171, \"L\xC3\xB6schen\"]]}");
        ASSERT_TRUE(locale.Load(kGerman));
        EXPECT_EQ(locale.GetString(171), L"Löschen");
        EXPECT_EQ(locale.GetString(159999), L"t");
    }

    // Entry 172 is complete before the damage begins in entry 171, which gives the check below a
    // known text to look for.
    const std::wstring body = L"{\"Strings\": [[172, \"ok\"], [171, \"";
    const std::wstring tail = L"\"]]}";
    std::string garbage;
    // A fixed seed gives the same bytes in every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the shift takes higher bits because the lowest bits of
    // such a generator repeat in short cycles.
    unsigned seed = 12345;
    for (int i = 0; i < 65536; ++i) {
        seed = seed * 1103515245u + 12345u;
        garbage.push_back(static_cast<char>(seed >> 16));
    }
    // The rows cover damaged and cut-off UTF-8, UTF-16 in both byte orders with lone surrogates,
    // UTF-16 without a mark, random bytes and an embedded zero. The zero is appended as a char,
    // since inside a literal it would end the text when the string is built.
    const struct {
        const wchar_t* folder;
        std::string bytes;
    } files[] = {
        {L"Dutch", "\xEF\xBB\xBF" + Utf8(body) + "a\xFF\xFE\x80\xC0\xAF" + Utf8(tail)},
        {L"French", Utf8(body) + "\xE2\x82"},
        {L"Italian", "\xFF\xFE" + Utf16(body, false) + Utf16(std::wstring(1, wchar_t(0xD800)), false) +
                         Utf16(tail, false) + "\x01"},
        {L"Spanish",
         "\xFE\xFF" + Utf16(body, true) + Utf16(std::wstring(1, wchar_t(0xDC00)), true) + Utf16(tail, true)},
        {L"Polish", Utf16(body, false) + Utf16(tail, false)},
        {L"Swedish", garbage},
        {L"Czech", std::string("{\"Author\": \"a") + '\0' + "b\", \"Strings\": [[172, \"ok\"]]}"},
        {L"Greek", "\xFF\xFE"},
    };
    for (const auto& file : files) {
        folder.AddBytes(file.folder, file.bytes);
        // The folder name has to be one from the language table, because the number is derived
        // from it and Load goes back from the number to the folder.
        const int language = languages::LanguageFromName(file.folder);
        Locale locale(folder.Root());
        // Both outcomes are allowed, as a reader may repair or reject such a file. What is tested
        // is that the state fits the outcome: the file's text after success, the table's after
        // failure.
        if (locale.Load(language)) {
            // Whatever was well formed is there; random bytes hold no such entry.
            if (file.bytes != garbage) {
                EXPECT_EQ(locale.GetString(172), L"ok") << file.folder;
            }
        } else {
            EXPECT_EQ(locale.GetString(172), ResourceString(172)) << file.folder;
        }
    }
}

TEST(LocaleList, ListsFoldersNamedAfterLanguagesWithALoadableFile) {
    LocalesFolder folder;
    folder.AddJson(L"German", LR"({"LanguageName": "Deutsch"})");
    folder.AddJson(L"English", LR"json({"LanguageName": "English (UK)"})json");
    folder.AddJson(L"Dutch", LR"({"LanguageName": ""})");
    // Written in lower case, it is not in the expected list. The name is therefore compared
    // exactly, although Windows itself would open the folder under either spelling.
    folder.AddJson(L"french", LR"({"LanguageName": "Français"})");
    folder.AddJson(L"Italian", L"[]");
    folder.AddJson(L"Auto-Detect", LR"({"LanguageName": "Auto"})");
    folder.AddJson(L"Klingon", LR"({"LanguageName": "tlhIngan"})");
    folder.AddJson(L"Portuguese", LR"json({"LanguageName": "Português (Brasil)"})json");
    folder.Add(L"Spanish"); // no lang.json
    ASSERT_TRUE(json::WriteTextFile(folder.Root() + L"\\Spanish\\help.txt", L"Ayuda"));
    ASSERT_TRUE(json::WriteTextFile(folder.Root() + L"\\Russian", L"{}")); // a file, not a folder

    std::vector<locale::LocaleListItem> items = locale::ListInstalledLocales(folder.Root());
    // The order in which folders are found is not part of the promise, so the test sorts by number
    // before it looks at single items.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.language < b.language; });
    // Dutch, English, German and Portuguese remain. The others fall out for a wrong root, an
    // unknown or unsuitable name, a missing lang.json, or for being a file.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].language, kDutch);
    // An empty name in the file adds no suffix; otherwise the entry would end in a dangling
    // hyphen.
    EXPECT_EQ(items[0].text, L"Dutch");
    EXPECT_EQ(items[0].image, kDutch - 1);
    EXPECT_EQ(items[1].language, kEnglish);
    EXPECT_EQ(items[1].text, L"English") << "English never gets a suffix";
    EXPECT_EQ(items[2].language, kGerman);
    EXPECT_EQ(items[2].text, L"German - Deutsch");
    EXPECT_EQ(items[2].image, kGerman - 1);
    // The Portuguese interface is Brazil's, and shows Brazil's flag, not the language's (Portugal's).
    EXPECT_EQ(items[3].language, kPortuguese);
    EXPECT_EQ(items[3].image, locale::kBrazilFlagImage);
    EXPECT_NE(locale::kBrazilFlagImage, kPortuguese - 1);

    // A missing folder is an ordinary empty result, not an error.
    EXPECT_TRUE(locale::ListInstalledLocales(folder.Root() + L"\\missing").empty());
}

TEST(LocaleList, FillsAnExtendedComboBoxAndSelectsTheCurrentLanguage) {
    // The extended combo box comes from the common controls library, and its class must be
    // registered before a window of it can be created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_USEREX_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    LocalesFolder folder;
    folder.AddJson(L"German", LR"({"LanguageName": "Deutsch"})");
    folder.AddJson(L"English", L"{}");

    HWND host = CreateHost(L"Basics");
    ASSERT_NE(host, nullptr);
    HWND combo = CreateWindowExW(0, WC_COMBOBOXEXW, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 150, 200, host,
                                 reinterpret_cast<HMENU>(1033), GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(combo, nullptr);

    // The second pass shows that the list is emptied before it is filled; otherwise the count
    // would be 4.
    for (int pass = 0; pass < 2; ++pass) {
        // Gives the position of the selected entry in the list, not the language number, which is
        // kept in the item's lParam.
        const int selected = controls::FillLocaleList(combo, kGerman, folder.Root());
        ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2) << "filling again replaces the items";
        ASSERT_GE(selected, 0);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), selected);

        // Keyed by language number, so the comparison does not depend on the order of the items.
        std::map<LPARAM, std::wstring> texts;
        for (int index = 0; index < 2; ++index) {
            wchar_t text[64] = {};
            COMBOBOXEXITEMW item{};
            item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
            item.iItem = index;
            // The control copies the text into this buffer, so both the pointer and the capacity
            // have to be set before the request.
            item.pszText = text;
            item.cchTextMax = static_cast<int>(std::size(text));
            ASSERT_TRUE(SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
            EXPECT_EQ(item.iImage, item.lParam - 1);
            EXPECT_EQ(item.iSelectedImage, item.lParam - 1);
            texts[item.lParam] = text;
            if (index == selected) {
                EXPECT_EQ(item.lParam, kGerman);
            }
        }
        EXPECT_EQ(texts, (std::map<LPARAM, std::wstring>{{kEnglish, L"English"}, {kGerman, L"German - Deutsch"}}));
    }

    // French has no folder here, so nothing can be selected. The selection left by the previous
    // pass has to be cleared too, or the box would show German.
    EXPECT_EQ(controls::FillLocaleList(combo, kFrench, folder.Root()), -1);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    DestroyWindow(host);
}

TEST(TextFormat, FillsOnlyTheSimplePlaceholders) {
    // The rows say what counts as a place: %s, %d and %u take the next argument, %% becomes one
    // percent sign, and everything else is copied. In "%n%s%s%s" with one argument the first %s
    // becomes a and the other two stay.
    const struct {
        std::wstring pattern;
        std::vector<std::wstring> arguments;
        std::wstring expected;
    } cases[] = {
        {L"%s to %s", {L"German", L"English"}, L"German to English"},
        {L"Program initialization error:\n\n%s\n\nProgram will be closed.",
         {L"Can't load any translation service."},
         L"Program initialization error:\n\nCan't load any translation service.\n\nProgram will be closed."},
        {L"<a>A new version (%s) is available</a>", {L"3.2.0"}, L"<a>A new version (3.2.0) is available</a>"},
        {L"%u of %d", {L"3", L"-4"}, L"3 of -4"},
        {L"100%% done, %%s stays", {L"unused"}, L"100% done, %s stays"},
        {L"%n%s%s%s", {L"a"}, L"%na%s%s"},
        {L"%p %x %ls %S %1$s %*d %.99999s", {}, L"%p %x %ls %S %1$s %*d %.99999s"},
        {L"%s", {L"%s%n%%"}, L"%s%n%%"},
        {L"%s and %s", {L"one", L"two", L"three"}, L"one and two"},
        {L"trailing %", {L"x"}, L"trailing %"},
        {L"%", {}, L"%"},
        {L"", {L"x"}, L""},
        {L"%%%s%%", {L"x"}, L"%x%"},
    };
    for (const auto& c : cases) {
        std::wstring text;
        // The arguments are written as a braced list at the call, which has a fixed length, so a
        // vector cannot be passed on and each length gets its own call. The default branch takes
        // three.
        switch (c.arguments.size()) {
        case 0:
            text = utils::FillPlaceholders(c.pattern, {});
            break;
        case 1:
            text = utils::FillPlaceholders(c.pattern, {c.arguments[0]});
            break;
        case 2:
            text = utils::FillPlaceholders(c.pattern, {c.arguments[0], c.arguments[1]});
            break;
        default:
            text = utils::FillPlaceholders(c.pattern, {c.arguments[0], c.arguments[1], c.arguments[2]});
            break;
        }
        EXPECT_EQ(text, c.expected) << c.pattern;
    }

    // A hostile text from a locale file goes through unharmed.
    LocalesFolder folder;
    // A printf-style function would read arguments that were not passed. Here the first of the ten
    // %s is filled, nine remain, and %n is plain text.
    folder.AddJson(L"German", LR"({"Strings": [[181, "%n%n%s%s%s%s%s%s%s%s%s%s"]]})");
    Locale locale(folder.Root());
    ASSERT_TRUE(locale.Load(kGerman));
    EXPECT_EQ(utils::FillPlaceholders(locale.GetString(181), {L"3.2"}), L"%n%n3.2%s%s%s%s%s%s%s%s%s");
}

TEST(TextFormat, FillsNumberedPlacesInAnyOrder) {
    // A place is a percent sign and a single digit from 1 to 9, so "%10" is place 1 followed by a
    // zero. A doubled sign is taken first, which is why "%%1" comes out as %1 and not as an
    // argument.
    const struct {
        std::wstring pattern;
        std::wstring expected;
    } cases[] = {
        {L"%1 to %2", L"German to English"},
        {L"%2 nach %1", L"English nach German"},
        {L"%1, %1 und %2 (%3)", L"German, German und English (Apertium)"},
        {L"%3%2%1", L"ApertiumEnglishGerman"},
        {L"%4 and %9 have no argument", L"%4 and %9 have no argument"},
        {L"%0 %s %d %n %x %% %%1", L"%0 %s %d %n %x % %1"},
        {L"%10", L"German0"},
        {L"100% sure: %1", L"100% sure: German"},
        {L"ends with %", L"ends with %"},
        {L"%", L"%"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utils::FillNumbered(c.pattern, {L"German", L"English", L"Apertium"}), c.expected) << c.pattern;
    }
    // With no arguments at all the places stay visible in the text.
    EXPECT_EQ(utils::FillNumbered(L"%1 to %2", {}), L"%1 to %2");
    // An argument is put in as it is: its own places are not filled again.
    EXPECT_EQ(utils::FillNumbered(L"%1 to %2", {L"%2%%", L"x"}), L"%2%% to x");
}

// The English locale shipped with the program is the translators' template: it
// must hold every text of the string table, exactly.
std::wstring RepositoryLocales() {
    std::wstring source;
    // The path is the one the compiler saw, so the tests need the source tree to be still there
    // when they run. Slashes are made uniform so that one search below fits both styles of path.
    EXPECT_TRUE(utils::AnsiToWide(__FILE__, source));
    std::replace(source.begin(), source.end(), L'/', L'\\');
    if (!source.empty() && source[0] == L'\\') {
        source = L"Z:" + source; // built on the Unix side, run under Wine
    }
    // The last occurrence is taken, since a parent folder might contain the same names. Everything
    // before it is the root of the repository.
    const size_t tests = source.rfind(L"\\tests\\unit\\");
    EXPECT_NE(tests, std::wstring::npos) << "unexpected source path";
    return source.substr(0, tests) + L"\\Locales";
}

BOOL CALLBACK CollectStringBlock(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR parameter) {
    // A resource name may be a string or a number stored in the pointer. String table blocks have
    // numbers, and the pointer must not be read as text in that case.
    if (IS_INTRESOURCE(name)) {
        reinterpret_cast<std::vector<UINT>*>(parameter)->push_back(
            static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    }
    // Continues the enumeration; FALSE would end it after the first block.
    return TRUE;
}

TEST(EnglishLocale, TemplateMatchesTheStringTable) {
    // Every string of the program's table: blocks of sixteen ids.
    std::vector<UINT> blocks;
    EnumResourceNamesW(GetModuleHandleW(nullptr), RT_STRING, CollectStringBlock, reinterpret_cast<LONG_PTR>(&blocks));
    std::map<uint32_t, std::wstring> table;
    for (UINT block : blocks) {
        // Block n holds the ids from (n - 1) * 16 to n * 16 - 1, so block 11 holds 160 to 175.
        // Unused places in a block read as empty and are left out.
        for (UINT id = (block - 1) * 16; id < block * 16; ++id) {
            const std::wstring text = ResourceString(id);
            if (!text.empty()) {
                table[id] = text;
            }
        }
    }
    ASSERT_FALSE(table.empty()) << "string table missing from the test program";
    // Other tests use 175 as an id without a text; if it were given one, they would no longer test
    // the fallback to the number.
    EXPECT_EQ(table.count(175), 0u);

    const std::wstring root = RepositoryLocales();
    std::wstring text;
    ASSERT_TRUE(json::ReadTextFile(root + L"\\English\\lang.json", text)) << "cannot read the template";
    const std::unique_ptr<json::Object> document = json::ParseObject(text);
    ASSERT_TRUE(document);
    const json::Array* strings = document->GetArray(L"Strings");
    ASSERT_NE(strings, nullptr);
    std::map<uint32_t, std::wstring> shipped;
    for (size_t i = 0; i < strings->Count(); ++i) {
        const json::Array* pair = strings->AtArray(i);
        // Checks the form before the values are used, because the accessors give null for an
        // element of another type.
        ASSERT_TRUE(pair && pair->Count() == 2 && pair->AtInteger(0) && pair->AtString(1)) << "element " << i;
        const auto id = static_cast<uint32_t>(pair->AtInteger(0)->Get());
        // The map alone would hide a repeated id; the flag returned by emplace reports it.
        EXPECT_TRUE(shipped.emplace(id, pair->AtString(1)->Get()).second) << "id listed twice: " << id;
    }
    // Compares both ways at once: a missing id, an extra id and a differing text all fail.
    EXPECT_EQ(shipped, table);

    const json::Array* windows = document->GetArray(L"Windows");
    ASSERT_NE(windows, nullptr);
    std::set<int64_t> ids;
    for (size_t i = 0; i < windows->Count(); ++i) {
        const json::Object* window = windows->AtObject(i);
        ASSERT_TRUE(window && window->GetInteger(L"Id") && window->GetString(L"Caption") &&
                    window->GetArray(L"Controls"))
            << "window element " << i;
        EXPECT_FALSE(window->GetString(L"Caption")->Get().empty());
        EXPECT_TRUE(ids.insert(window->GetInteger(L"Id")->Get()).second);
    }
    // 17 is the exception editor, which the program localises too.
    EXPECT_EQ(ids, (std::set<int64_t>{1, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17}));

    // The same file is read once more through the program's own class, as its reader might accept
    // less than the raw parser does.
    Locale english(root);
    ASSERT_TRUE(english.Load(kEnglish));
    EXPECT_EQ(english.LanguageCode(), L"en");
    EXPECT_EQ(english.LanguageName(), L"English");
    EXPECT_FALSE(english.Author().empty());
    EXPECT_EQ(english.WindowCaption(16, L""), L"Hot keys");
    std::wstring help;
    EXPECT_TRUE(english.HelpFilePath(help)) << "help.txt is shipped beside lang.json";
    // The length keeps a placeholder file from passing as help.
    EXPECT_TRUE(json::ReadTextFile(help, text) && text.size() > 1000);
}

std::string Narrow(std::wstring_view text) {
    std::string bytes;
    // For failure messages: a text that cannot be converted becomes a question mark instead of a
    // second failure, unlike in Utf8.
    return utils::WideToCodePage(text, CP_UTF8, bytes) ? bytes : std::string("?");
}

// The texts of a lang.json by id, and each window's caption and control texts.
struct LocaleTexts {
    std::map<uint32_t, std::wstring> strings;
    // Window id to a pair of its caption and its control texts by control id.
    std::map<int64_t, std::pair<std::wstring, std::map<int64_t, std::wstring>>> windows;
    std::map<int64_t, std::wstring> languages; // the Languages member; false from the reader when malformed
    std::wstring code, name, author;
};

// Stricter than Locale, which skips bad elements: the first malformed one makes the whole read
// fail. On false, out may already hold part of the file, so callers should not use it.
bool ReadLocaleTexts(const std::wstring& file, LocaleTexts& out) {
    std::wstring text;
    if (!json::ReadTextFile(file, text)) {
        return false;
    }
    const std::unique_ptr<json::Object> document = json::ParseObject(text);
    // ParseObject gives null for text it cannot read. The condition carries that on to both
    // arrays, so one test below covers a bad file and a missing member.
    const json::Array* strings = document ? document->GetArray(L"Strings") : nullptr;
    const json::Array* windows = document ? document->GetArray(L"Windows") : nullptr;
    if (strings == nullptr || windows == nullptr) {
        return false;
    }
    for (const auto& [key, target] :
         {std::pair{L"LanguageCode", &out.code}, {L"LanguageName", &out.name}, {L"Author", &out.author}}) {
        // These three members are optional here. A missing one leaves an empty string, which the
        // completeness test rejects by itself.
        if (const json::String* value = document->GetString(key)) {
            *target = value->Get();
        }
    }
    // Shared by strings, languages and controls, which all are arrays of [number, text]. It hands
    // on each pair as it goes and stops at the first bad one.
    const auto pairs = [](const json::Array& array, auto&& add) {
        for (size_t i = 0; i < array.Count(); ++i) {
            const json::Array* pair = array.AtArray(i);
            if (!pair || pair->Count() != 2 || !pair->AtInteger(0) || !pair->AtString(1)) {
                return false;
            }
            add(pair->AtInteger(0)->Get(), pair->AtString(1)->Get());
        }
        return true;
    };
    if (!pairs(*strings, [&](int64_t id, const std::wstring& t) { out.strings[static_cast<uint32_t>(id)] = t; })) {
        return false;
    }
    // The member may be absent, as that is no defect in form; if present, it has to be well formed
    // like the others.
    if (const json::Array* names = document->GetArray(L"Languages");
        names != nullptr && !pairs(*names, [&](int64_t id, const std::wstring& t) { out.languages[id] = t; })) {
        return false;
    }
    for (size_t i = 0; i < windows->Count(); ++i) {
        const json::Object* window = windows->AtObject(i);
        if (!window || !window->GetInteger(L"Id") || !window->GetString(L"Caption") || !window->GetArray(L"Controls")) {
            return false;
        }
        // The reference stays valid while the controls are added, since a map does not move its
        // elements. A repeated window id would overwrite the caption and merge the controls.
        auto& record = out.windows[window->GetInteger(L"Id")->Get()];
        record.first = window->GetString(L"Caption")->Get();
        if (!pairs(*window->GetArray(L"Controls"), [&](int64_t id, const std::wstring& t) { record.second[id] = t; })) {
            return false;
        }
    }
    return true;
}

// What a translation must keep of the English text: the placeholders in their order (numbered
// places in any order, since a language may name them the other way round), tabs (menu short cuts),
// link markup, and a space at the end where a text is continued by another.
std::wstring Skeleton(const std::wstring& text) {
    // Collects what has to stay in its order. "Open <a>%2</a> %1 " gives "<a></a>(space)%1%2": the
    // markup and the ending first, then the sorted numbered places.
    std::wstring kept;
    std::vector<std::wstring> numbered;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size()) {
            if (text[i + 1] >= L'1' && text[i + 1] <= L'9') {
                // Kept apart and sorted at the end, so "%1 to %2" and "%2 nach %1" count as equal
                // while a lost or doubled place does not.
                numbered.push_back(text.substr(i, 2));
            } else {
                kept += text.substr(i, 2);
            }
            // Steps over the character after the percent sign, so that in "%%1" the second sign
            // does not start a new place.
            ++i;
        } else if (text[i] == L'\t') {
            kept += L"\\t";
        } else if (text.compare(i, 3, L"<a>") == 0 || text.compare(i, 4, L"</a>") == 0) {
            // The comparison above has matched at least three characters here, so the next one
            // exists and tells the closing tag from the opening one.
            kept += text[i + 1] == L'/' ? L"</a>" : L"<a>";
        }
    }
    // back() may not be called on an empty string, so emptiness is tested first.
    if (!text.empty() && text.back() == L' ') {
        kept += L"(space)";
    }
    std::sort(numbered.begin(), numbered.end());
    for (const std::wstring& place : numbered) {
        kept += place;
    }
    return kept;
}

TEST(ShippedLocales, EachHasEveryTextOfTheEnglishTemplateAndItsHelp) {
    const std::wstring root = RepositoryLocales();
    LocaleTexts english;
    ASSERT_TRUE(ReadLocaleTexts(root + L"\\English\\lang.json", english));

    std::set<std::wstring> shipped;
    // Goes through the program's own listing, so a folder counts as shipped if the user could
    // choose it. A set of names makes the required ones easy to look up.
    for (const locale::LocaleListItem& item : locale::ListInstalledLocales(root)) {
        shipped.insert(languages::LanguageName(item.language));
    }
    for (const wchar_t* required : {L"English", L"Spanish", L"German", L"French", L"Russian", L"Italian", L"Portuguese",
                                    L"Polish", L"Ukrainian", L"Chinese (Simplified)"}) {
        EXPECT_EQ(shipped.count(required), 1u) << "no loadable locale " << Narrow(required);
    }

    // The loop covers every locale found, not just the required ones, so an added translation is
    // checked without a change here.
    for (const std::wstring& name : shipped) {
        if (name == L"English") {
            continue;
        }
        SCOPED_TRACE(Narrow(name));
        LocaleTexts texts;
        ASSERT_TRUE(ReadLocaleTexts(root + L"\\" + name + L"\\lang.json", texts)) << "malformed lang.json";
        EXPECT_FALSE(texts.code.empty() || texts.name.empty() || texts.author.empty());
        // Catches a file copied from the template in which the code was not adapted.
        EXPECT_NE(texts.code, L"en");

        for (const auto& [id, text] : english.strings) {
            const auto found = texts.strings.find(id);
            if (found == texts.strings.end()) {
                // Reports and goes on, so one run lists all missing texts of a translation.
                ADD_FAILURE() << "string " << id << " missing";
                continue;
            }
            EXPECT_FALSE(found->second.empty()) << "string " << id;
            // The wording may differ, the formatting may not: a lost %s or tab would break the
            // message or the menu short cut at run time.
            EXPECT_EQ(Skeleton(found->second), Skeleton(text)) << "string " << id << ": " << Narrow(found->second);
        }
        // The opposite direction: an id that the template does not have is probably misspelt or
        // left over, and the loop above would not notice it.
        for (const auto& [id, text] : texts.strings) {
            EXPECT_EQ(english.strings.count(id), 1u) << "string " << id << " is not the program's";
        }

        for (const auto& [id, window] : english.windows) {
            const auto found = texts.windows.find(id);
            if (found == texts.windows.end()) {
                ADD_FAILURE() << "window " << id << " missing";
                continue;
            }
            EXPECT_FALSE(found->second.first.empty()) << "caption of window " << id;
            // Control ids are compared as whole sets, which finds missing and surplus controls
            // together; the texts are checked for emptiness on the way.
            std::set<int64_t> expected, got;
            for (const auto& [control, text] : window.second) {
                expected.insert(control);
            }
            for (const auto& [control, text] : found->second.second) {
                got.insert(control);
                EXPECT_FALSE(text.empty()) << "window " << id << " control " << control;
            }
            EXPECT_EQ(got, expected) << "controls of window " << id;
        }
        // Each English window was looked up above, so equal counts leave no room for an extra one.
        EXPECT_EQ(texts.windows.size(), english.windows.size());

        // The program reads it, and finds its help beside it.
        Locale locale(root);
        int number = 0;
        // Starts at 2 because 0 and 1 are the unknown language and Auto-Detect. If no name
        // matches, number stays 0, which Load refuses, and the assertion below fails.
        for (int n = 2; n < 60; ++n) {
            if (name == languages::LanguageName(n)) {
                number = n;
            }
        }
        ASSERT_TRUE(locale.Load(number));
        std::wstring help, text;
        ASSERT_TRUE(locale.HelpFilePath(help));
        EXPECT_TRUE(json::ReadTextFile(help, text) && text.size() > 1000);
    }
}

// The shipped locales, by language number, each read independently of the program's reader.
std::map<int, LocaleTexts> ShippedLocaleTexts() {
    const std::wstring root = RepositoryLocales();
    std::map<int, LocaleTexts> shipped;
    for (const locale::LocaleListItem& item : locale::ListInstalledLocales(root)) {
        const std::wstring name = languages::LanguageName(item.language);
        // The index operator makes the entry before the read, so a malformed file leaves an
        // incomplete entry behind besides this failure.
        EXPECT_TRUE(ReadLocaleTexts(root + L"\\" + name + L"\\lang.json", shipped[item.language]))
            << "malformed lang.json: " << Narrow(name);
    }
    return shipped;
}

TEST(ShippedLocales, NameEveryLanguageAndKeepBothPlacesOfEveryHeader) {
    const std::map<int, LocaleTexts> shipped = ShippedLocaleTexts();
    // An empty map would let the loop pass without checking anything.
    ASSERT_GE(shipped.size(), 5u);
    for (const auto& [language, texts] : shipped) {
        SCOPED_TRACE(Narrow(languages::LanguageName(language)));
        std::set<int64_t> named;
        for (const auto& [number, name] : texts.languages) {
            EXPECT_FALSE(name.empty()) << number;
            named.insert(number);
        }
        // The expected numbers are built from the limits of the language table. A new language
        // therefore fails here until each locale names it, and a number outside the range fails as
        // well.
        std::set<int64_t> table;
        for (int number = languages::kLanguageFirstReal; number <= languages::kLanguageLastReal; ++number) {
            table.insert(number);
        }
        EXPECT_EQ(named, table);

        // The header over a translation, the one naming the service that stood in, the automatic pair and the
        // header over the text of a picture.
        for (const uint32_t form : {uint32_t{IDS_HEADER_LANGUAGES}, uint32_t{IDS_HEADER_OTHER_SERVICE},
                                    uint32_t{IDS_AUTO_PAIR}, uint32_t{IDS_HEADER_FROM_PICTURE}}) {
            const auto found = texts.strings.find(form);
            ASSERT_NE(found, texts.strings.end()) << form;
            for (const wchar_t* place : {L"%1", L"%2"}) {
                const std::wstring& text = found->second;
                // Searching again from first + 1 finds a second occurrence: "%1 - %2" passes, "%1
                // - %1" fails for both places. When the place is missing, the left side is false
                // and the second search is not made.
                const size_t first = text.find(place);
                EXPECT_TRUE(first != std::wstring::npos && text.find(place, first + 1) == std::wstring::npos)
                    << "string " << form << " must hold " << Narrow(place) << " once: " << Narrow(text);
            }
        }
    }
}

TEST(ShippedLocales, LeaveNoTextInEnglish) {
    // The same in every language: the product's name, the OK that every Windows writes so, the
    // symbols on the help and swap buttons, and the unit symbols of seconds, points and milliseconds.
    const std::set<std::wstring> sameEverywhere = {L"Linguarist", L"OK", L"?", L"<>", L"s", L"pt", L"%d ms"};
    // Words a language spells as English does and its own Windows uses in the same place.
    const std::map<std::wstring, std::set<std::wstring>> sameWords = {
        {L"French", {L"Version ", L"Options", L"Proxy", L"Services", L"Exceptions", L"Exception", L"Double "}},
        {L"German", {L"Version ", L"Proxy", L"Port:"}},
        {L"Spanish", {L"Proxy", L"General"}},
        {L"Italian", {L"Proxy", L"Password:"}},
        {L"Polish", {L"Port:"}},
        {L"Portuguese", {L"Proxy"}},
    };
    // Key names: many languages keep the Latin names their keycaps print (Ctrl, Esc, Page Up).
    const auto keyName = [](uint32_t id) { return id >= IDS_KEY_CTRL && id <= IDS_KEY_BACKSPACE_LABEL; };
    const std::map<int, LocaleTexts> shipped = ShippedLocaleTexts();
    // at() throws if English is not among the locales, which fails the test instead of comparing
    // with an empty template.
    const LocaleTexts& english = shipped.at(kEnglish);
    for (const auto& [language, texts] : shipped) {
        if (language == kEnglish) {
            continue;
        }
        const std::wstring name = languages::LanguageName(language);
        SCOPED_TRACE(Narrow(name));
        // Most lookups for a new language find nothing here, in which case only the words common
        // to all languages are excused.
        const auto words = sameWords.find(name);
        const auto check = [&](const std::wstring& original, const std::wstring& translated, const std::string& where,
                               bool key = false) {
            // A text equal to the English one is excused for three reasons: it is a key name, it
            // is in the common list, or it is in this language's own list. All three are matched
            // against the English original.
            const bool deliberate = key || sameEverywhere.count(original) != 0 ||
                                    (words != sameWords.end() && words->second.count(original) != 0);
            EXPECT_TRUE(translated != original || deliberate) << where << " is left in English: " << Narrow(original);
        };
        for (const auto& [id, text] : english.strings) {
            const auto found = texts.strings.find(id);
            // Missing texts are left to the completeness test, so that one gap does not fail
            // twice.
            if (found != texts.strings.end()) {
                check(text, found->second, "string " + std::to_string(id), keyName(id));
            }
        }
        for (const auto& [id, window] : english.windows) {
            const auto found = texts.windows.find(id);
            if (found == texts.windows.end()) {
                continue;
            }
            check(window.first, found->second.first, "caption of window " + std::to_string(id));
            for (const auto& [control, text] : window.second) {
                const auto translated = found->second.second.find(control);
                if (translated != found->second.second.end()) {
                    check(text, translated->second,
                          "window " + std::to_string(id) + " control " + std::to_string(control));
                }
            }
        }
    }
}

TEST(ShippedLocales, LanguageListsShowTheLocalesNamesInItsOrder) {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_USEREX_CLASSES};
    // Needed before the extended combo box below can be created.
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    const std::map<int, LocaleTexts> shipped = ShippedLocaleTexts();
    // Each row gives a language, the collation its list must follow, and some names in the order
    // expected. The Russian row checks a script in which sorting by English names would give a
    // visibly different order.
    const struct {
        int language;
        const wchar_t* collation;
        std::vector<std::wstring> inOrder;
    } cases[] = {
        {kGerman, L"de-DE", {L"Arabisch", L"Chinesisch (vereinfacht)", L"Englisch", L"Ukrainisch"}},
        {46, L"ru-RU", {L"Английский", L"Испанский", L"Немецкий", L"Русский", L"Японский"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.collation));
        const LocaleTexts& texts = shipped.at(c.language);
        Locale locale(RepositoryLocales());
        ASSERT_TRUE(locale.Load(c.language));

        HWND host = CreateHost(L"Languages");
        ASSERT_NE(host, nullptr);
        HWND combo = CreateWindowExW(0, WC_COMBOBOXEXW, L"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 150, 300,
                                     host, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(combo, nullptr);
        controls::LanguageListOptions options;
        // Together the two options ask for the fullest list: Auto-Detect, and also the languages
        // the services do not offer, so the result does not depend on them.
        options.autoEntry = true;
        options.includeDisabled = true;
        controls::FillLanguageList(combo, options, services::GetServicesFactory(), locale);

        const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
        // Auto-Detect is number 1 and the real languages follow it, so the number of entries
        // equals the last language number.
        ASSERT_EQ(count, languages::kLanguageLastReal);
        std::vector<std::wstring> shown;
        for (int index = 0; index < count; ++index) {
            wchar_t text[128] = {};
            COMBOBOXEXITEMW item{};
            item.mask = CBEIF_TEXT | CBEIF_LPARAM;
            item.iItem = index;
            item.pszText = text;
            item.cchTextMax = static_cast<int>(std::size(text));
            ASSERT_TRUE(SendMessageW(combo, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
            if (index == 0) {
                EXPECT_EQ(item.lParam, languages::kLanguageAuto);
                EXPECT_EQ(text, texts.strings.at(IDS_AUTO_DETECT));
                // If the locale were ignored, the list would show the English name; this makes
                // sure that the two can be told apart.
                EXPECT_NE(std::wstring(text), L"Auto-Detect");
            } else {
                // The item carries its language number, so its text is compared with the name that
                // the separate reader found for that number, wherever it was sorted.
                EXPECT_EQ(text, texts.languages.at(item.lParam)) << item.lParam;
            }
            shown.push_back(text);
        }
        // Starts at 2 and so first compares entries 1 and 2: entry 0 is Auto-Detect, which stands
        // in front regardless of its name. Requiring "less than" also finds two languages shown
        // under the same name.
        for (size_t i = 2; i < shown.size(); ++i) {
            EXPECT_EQ(CompareStringEx(c.collation, LINGUISTIC_IGNORECASE, shown[i - 1].c_str(), -1, shown[i].c_str(),
                                      -1, nullptr, nullptr, 0),
                      CSTR_LESS_THAN)
                << Narrow(shown[i - 1]) << " / " << Narrow(shown[i]);
        }
        std::vector<size_t> positions;
        for (const std::wstring& word : c.inOrder) {
            // A word that is not found gets the position past the end, which the next line
            // reports.
            positions.push_back(std::find(shown.begin(), shown.end(), word) - shown.begin());
            EXPECT_LT(positions.back(), shown.size()) << Narrow(word);
        }
        // Checks the fixed words independently of CompareStringEx, so an error shared by the
        // sorting and the comparison above would still show.
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        DestroyWindow(host);
    }
}

} // namespace
