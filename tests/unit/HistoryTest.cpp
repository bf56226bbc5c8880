#include <gtest/gtest.h>

#include "history/HistoryStore.h"
#include "json/TextFile.h"
#include "json/Value.h"
#include "settings/Settings.h"
#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/TempFolder.h"

using history::HistoryStore;
using services::TranslateData;
using testing_support::TempFolder;

namespace {

// The defaults let a case name only the fields it varies. The time comes before the languages
// here, unlike in the file, where it is last.
TranslateData Record(int serviceId, std::wstring text, uint64_t time = 1, int sourceLang = 17, int translationLang = 46,
                     std::wstring translation = L"t", std::wstring romanization = L"") {
    TranslateData record;
    record.serviceId = serviceId;
    record.text = std::move(text);
    record.sourceLang = sourceLang;
    record.translation = std::move(translation);
    record.translationLang = translationLang;
    record.romanization = std::move(romanization);
    record.time = time;
    return record;
}

// Every field, in the order of the file.
std::wstring Describe(const TranslateData& entry) {
    // One string per entry lets whole stores be compared at once and makes a failure readable, for
    // example "1|a|2|b|3|c|4".
    return std::to_wstring(entry.serviceId) + L"|" + entry.text + L"|" + std::to_wstring(entry.sourceLang) + L"|" +
           entry.translation + L"|" + std::to_wstring(entry.translationLang) + L"|" + entry.romanization + L"|" +
           std::to_wstring(entry.time);
}

std::vector<std::wstring> DescribeAll(const HistoryStore& store) {
    std::vector<std::wstring> all;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        all.push_back(Describe(*store.At(i)));
    }
    return all;
}

std::vector<std::wstring> Texts(const HistoryStore& store) {
    std::vector<std::wstring> texts;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        texts.push_back(store.At(i)->text);
    }
    return texts;
}

std::vector<uint64_t> Times(const HistoryStore& store) {
    std::vector<uint64_t> times;
    for (std::size_t i = 0; i < store.Count(); ++i) {
        times.push_back(store.At(i)->time);
    }
    return times;
}

std::string FileBytes(const std::wstring& path) {
    std::string bytes;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(testing_support::ReadBytes(path, bytes));
    return bytes;
}

// Writes what it is told into a log shared with other observers, reading the
// entry while it is told, so that an entry already gone shows.
class LoggingObserver : public history::HistoryObserver {
public:
    // Only a reference to the log is held, so the log has to outlive the observer. The name goes
    // in front of each line and shows which of several observers wrote it.
    LoggingObserver(std::vector<std::wstring>& log, std::wstring name = L"") : log_(log), name_(std::move(name)) {}

    void OnHistoryAdded(const TranslateData& entry) override {
        log_.push_back(name_ + L"added " + entry.text);
        // The address of the entry as the observer was given it, good for comparison only while
        // the store still holds that entry.
        lastAdded = &entry;
    }
    // Reads the text during the call, so the store has to send this notice before it destroys the
    // entry.
    void OnHistoryRemoved(const TranslateData& entry) override { log_.push_back(name_ + L"removed " + entry.text); }
    void OnHistoryChanged() override { log_.push_back(name_ + L"changed"); }
    void OnHistoryCleared() override { log_.push_back(name_ + L"cleared"); }

    const TranslateData* lastAdded = nullptr;

private:
    std::vector<std::wstring>& log_;
    std::wstring name_;
};

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override { store_.Register(&observer_); }

    std::wstring HistoryPath() const { return folder_.File(L"History.json"); }
    std::wstring KeptPath() const { return HistoryPath() + L".unreadable"; }

    // Entries e0 (oldest) to e<count - 1>, then a clean log.
    void Fill(int count) {
        // The texts all differ, so none of these records is merged with another, and each time
        // equals its index.
        for (int i = 0; i < count; ++i) {
            const TranslateData record = Record(1, L"e" + std::to_wstring(i), static_cast<uint64_t>(i));
            store_.Add(&record);
        }
        log_.clear();
    }

    // Returns the result of the load instead of checking it, since some callers expect it to fail.
    bool LoadText(const std::string& bytes) {
        EXPECT_TRUE(testing_support::WriteBytes(HistoryPath(), bytes));
        return store_.LoadFrom(HistoryPath());
    }

    TempFolder folder_;
    HistoryStore store_;
    std::vector<std::wstring> log_;
    // Declared after log_, so it is destroyed first and never refers to a log that is already
    // gone.
    LoggingObserver observer_{log_};
};

TEST_F(HistoryTest, DuplicatesAreTheSameRequestAgain) {
    // Exactly as long as a stored text may be, so anything appended to it is cut off.
    const std::wstring longText(1024, L'x');
    struct Case {
        const char* name;
        std::vector<TranslateData> adds;
        std::vector<std::wstring> texts;
        std::vector<uint64_t> times;
        std::vector<std::wstring> events;
    };
    // Two records are the same request when service, both languages and the text as cut agree.
    // Translation, romanization and time do not count. A repeat of the newest entry is dropped
    // without notice. A repeat of an older one moves that entry to the end, takes the new time and
    // sends only "changed": a1, b2, c3 and then a4 leave b2, c3, a4.
    const Case cases[] = {
        {"same request twice in a row keeps the first, whatever it gave",
         {Record(1, L"a", 1), Record(1, L"a", 2, 17, 46, L"other", L"rom")},
         {L"a"},
         {1},
         {L"added a"}},
        {"again after another moves it last with the new time",
         {Record(1, L"a", 1), Record(1, L"b", 2), Record(1, L"a", 3)},
         {L"b", L"a"},
         {2, 3},
         {L"added a", L"added b", L"changed"}},
        {"the search reaches the oldest",
         {Record(1, L"a", 1), Record(1, L"b", 2), Record(1, L"c", 3), Record(1, L"a", 4)},
         {L"b", L"c", L"a"},
         {2, 3, 4},
         {L"added a", L"added b", L"added c", L"changed"}},
        {"texts that differ only after 1024 units are equal",
         {Record(1, longText + L"1", 1), Record(1, longText + L"2", 2)},
         {longText},
         {1},
         {L"added " + longText}},
        {"another service is another entry",
         {Record(1, L"a", 1), Record(2, L"a", 2)},
         {L"a", L"a"},
         {1, 2},
         {L"added a", L"added a"}},
        {"another source language is another entry",
         {Record(1, L"a", 1, 17), Record(1, L"a", 2, 18)},
         {L"a", L"a"},
         {1, 2},
         {L"added a", L"added a"}},
        {"another target language is another entry",
         {Record(1, L"a", 1, 17, 46), Record(1, L"a", 2, 17, 47)},
         {L"a", L"a"},
         {1, 2},
         {L"added a", L"added a"}},
        {"case matters", {Record(1, L"a", 1), Record(1, L"A", 2)}, {L"a", L"A"}, {1, 2}, {L"added a", L"added A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the store sends a notice of its own, so the log has to be emptied after it and
        // not before.
        store_.Clear();
        log_.clear();
        for (const TranslateData& record : c.adds) {
            store_.Add(&record);
        }
        EXPECT_EQ(Texts(store_), c.texts);
        EXPECT_EQ(Times(store_), c.times);
        EXPECT_EQ(log_, c.events);
    }
}

TEST_F(HistoryTest, AFullStoreLetsGoOfItsOldestFirst) {
    constexpr int kNew = -1;
    struct Case {
        const char* name;
        // The index of the entry whose copy is added, or kNew for another translation.
        int copyOf;
        // Whether the entry itself is added rather than a copy.
        bool itself;
        std::size_t count;
        std::wstring newest;
        std::vector<std::wstring> events;
    };
    // A full store drops its oldest entry before it looks for a repeat, even when the new record
    // then adds nothing. From 80 it goes to 79, and only a record that is not a repeat brings it
    // back to 80. A copy of e79 therefore leaves 79 entries and the single notice for e0.
    const Case cases[] = {
        {"a new translation", kNew, false, 80, L"new", {L"removed e0", L"added new"}},
        {"a copy of the newest", 79, false, 79, L"e79", {L"removed e0"}},
        {"a copy of an older one", 40, false, 79, L"e40", {L"removed e0", L"changed"}},
        // The oldest entry goes before it is compared, so it comes back as new.
        {"the oldest entry itself", 0, true, 80, L"e0", {L"removed e0", L"added e0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store_.Clear();
        Fill(80);
        const TranslateData copy = c.copyOf == kNew ? Record(1, L"new", 500) : *store_.At(c.copyOf);
        // When the entry itself is passed, the pointer leads to the very entry about to be
        // removed. Add has to take over its contents before letting it go, or it would read freed
        // memory.
        store_.Add(c.itself ? store_.At(c.copyOf) : &copy);
        EXPECT_EQ(store_.Count(), c.count);
        EXPECT_EQ(store_.At(0)->text, L"e1");
        EXPECT_EQ(store_.At(store_.Count() - 1)->text, c.newest);
        EXPECT_EQ(log_, c.events);
    }
}

TEST_F(HistoryTest, TextsAreCutAndTheCutSurvivesTheFile) {
    // The three texts exceed the limit of 1024 by different amounts, the romanization by a single
    // unit.
    const TranslateData record =
        Record(1, std::wstring(2000, L'a'), 1, 17, 46, std::wstring(1500, L'b'), std::wstring(1025, L'c'));
    store_.Add(&record);
    const TranslateData& entry = *store_.At(0);
    EXPECT_EQ(entry.text, std::wstring(1024, L'a'));
    EXPECT_EQ(entry.translation, std::wstring(1024, L'b'));
    EXPECT_EQ(entry.romanization, std::wstring(1024, L'c'));
    EXPECT_EQ(record.text.size(), 2000u) << "the record itself stays whole";

    // A cut through a surrogate pair would leave half a character, which the
    // file's UTF-8 cannot carry: the cut falls before the pair instead.
    const std::wstring paired = std::wstring(1023, L'x') + L"\xD83D\xDE00" + L"tail";
    const TranslateData emoji = Record(2, paired, 2, 17, 46, paired);
    store_.Add(&emoji);
    EXPECT_EQ(store_.At(1)->text, std::wstring(1023, L'x'));
    EXPECT_EQ(store_.At(1)->translation, std::wstring(1023, L'x'));

    ASSERT_TRUE(store_.SaveTo(HistoryPath()));
    std::wstring text;
    // The file is parsed directly here, because a load cuts texts as well and would hide a text
    // written at full length.
    ASSERT_TRUE(json::ReadTextFile(HistoryPath(), text));
    const std::unique_ptr<json::Array> root = json::ParseArray(text);
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->AtArray(0) && root->AtArray(0)->AtString(1));
    EXPECT_EQ(root->AtArray(0)->AtString(1)->Get(), std::wstring(1024, L'a'));

    HistoryStore loaded;
    ASSERT_TRUE(loaded.LoadFrom(HistoryPath()));
    EXPECT_EQ(DescribeAll(loaded), DescribeAll(store_));
    // After the file the entry still equals the record it came from.
    LoggingObserver observer(log_);
    loaded.Register(&observer);
    log_.clear();
    // Still a repeat of the newest entry, so neither the count nor the log may change. That holds
    // only if the stored text and the record are cut at the same place.
    loaded.Add(&emoji);
    EXPECT_EQ(loaded.Count(), 2u);
    EXPECT_TRUE(log_.empty());
}

TEST_F(HistoryTest, ObserversAreToldInOrderWhileTheEntryStillExists) {
    // Both observers write into one log, so the order of the lines shows that they are told in the
    // order they registered.
    LoggingObserver second(log_, L"2:");
    store_.Register(&second);
    store_.Register(&observer_); // a second registration is ignored
    const TranslateData a = Record(1, L"a");
    const TranslateData b = Record(1, L"b");
    store_.Add(&a);
    // Observers receive the entry inside the store, not the caller's record.
    EXPECT_EQ(observer_.lastAdded, store_.At(0));
    store_.Add(&b);
    store_.Add(nullptr);
    EXPECT_EQ(log_, (std::vector<std::wstring>{L"added a", L"2:added a", L"added b", L"2:added b"}));

    log_.clear();
    // Equal in every field but at another address: Remove goes by identity, not by value.
    const TranslateData outsider = *store_.At(0);
    store_.Remove(&outsider);
    store_.Remove(nullptr);
    EXPECT_TRUE(log_.empty()) << "only entries of the store are removed";
    store_.Remove(store_.At(0));
    EXPECT_EQ(Texts(store_), std::vector<std::wstring>{L"b"});
    EXPECT_EQ(log_, (std::vector<std::wstring>{L"removed a", L"2:removed a"}));

    log_.clear();
    store_.Clear();
    EXPECT_EQ(store_.Count(), 0u);
    // An index past the end gives null, so callers can ask without checking the count first.
    EXPECT_EQ(store_.At(0), nullptr);
    EXPECT_EQ(log_, (std::vector<std::wstring>{L"cleared", L"2:cleared"}));

    log_.clear();
    store_.Unregister(&observer_);
    store_.Add(&a);
    EXPECT_EQ(log_, std::vector<std::wstring>{L"2:added a"});
}

TEST_F(HistoryTest, LoadKeepsTheWellFormedEntriesOfAFile) {
    const std::string longText(1500, 'x');
    const std::wstring cutText(1024, L'x');
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::wstring> entries;
    };
    const Case cases[] = {
        {"a whole entry", R"([[1,"a",2,"b",3,"c",4]])", {L"1|a|2|b|3|c|4"}},
        {"an empty history", "[]", {}},
        {"elements that are no entry are skipped",
         R"([[1,2,3],["x","a",2,"b",3,"c",4],[1,"a",2.5,"b",3],7,"s",{},null,[5,"k",6,"l",7,"m",8]])",
         {L"5|k|6|l|7|m|8"}},
        {"the three numbers alone", "[[5,null,6,false,7]]", {L"5||6||7||0"}},
        {"texts and time of other kinds",
         R"([[5,1,6,[],7,{},"9"],[5,"a",6,"",7,"",8.0]])",
         {L"5||6||7||0", L"5|a|6||7||0"}},
        {"numbers beyond 32 bits",
         "[[4294967297,\"a\",-2,\"b\",4294967295,\"\",9223372036854775807]]",
         {L"1|a|-2|b|-1||9223372036854775807"}},
        {"duplicates in the file stay",
         R"([[1,"a",2,"",3,"",4],[1,"a",2,"",3,"",5]])",
         {L"1|a|2||3||4", L"1|a|2||3||5"}},
        {"a syntax error ends the history", R"([[1,"a",2,"",3,"",4] [2,"d",3,"",4,"",5]])", {L"1|a|2||3||4"}},
        {"texts longer than an entry holds",
         "[[1,\"" + longText + "\",2,\"" + longText + "\",3]]",
         {L"1|" + cutText + L"|2|" + cutText + L"|3||0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(LoadText(c.file));
        EXPECT_EQ(DescribeAll(store_), c.entries);
        EXPECT_FALSE(utils::FileExists(KeptPath()));
    }
    EXPECT_TRUE(log_.empty()) << "loading tells no observer";

    ASSERT_TRUE(DeleteFileW(HistoryPath().c_str()));
    EXPECT_TRUE(store_.LoadFrom(HistoryPath())) << "no file is an empty history";
    EXPECT_EQ(store_.Count(), 0u);
}

TEST_F(HistoryTest, LoadKeepsOnlyTheNewestEntriesAStoreHolds) {
    std::string file = "[";
    // Of e0 to e199 the last 80 remain, e120 to e199. Each element ends in a comma because one
    // more follows the loop.
    for (int i = 0; i < 200; ++i) {
        file += "[1,\"e" + std::to_string(i) + "\",2,\"\",3,\"\"," + std::to_string(i) + "],";
    }
    file += "[1,2,3]]"; // the last element is no entry and takes no place
    ASSERT_TRUE(LoadText(file));
    ASSERT_EQ(store_.Count(), 80u);
    EXPECT_EQ(store_.At(0)->text, L"e120");
    EXPECT_EQ(store_.At(79)->text, L"e199");

    // A store filled by loading is as full as one filled by adding, so the next record pushes out
    // e120.
    const TranslateData added = Record(1, L"new");
    store_.Add(&added);
    EXPECT_EQ(store_.Count(), 80u);
    EXPECT_EQ(log_, (std::vector<std::wstring>{L"removed e120", L"added new"}));
}

TEST_F(HistoryTest, AFileWhoseBytesAreNotAllTextIsKeptBeforeItIsRewritten) {
    const std::string notUtf8 = "[[1,\"gr\xFC\xDF\",2,\"b\",3,\"\",4]]";
    ASSERT_TRUE(LoadText(notUtf8));
    EXPECT_EQ(DescribeAll(store_), std::vector<std::wstring>{L"1|gr\xFFFD\xFFFD|2|b|3||4"});
    EXPECT_FALSE(utils::FileExists(KeptPath()));
    ASSERT_TRUE(store_.SaveTo(HistoryPath()));
    EXPECT_TRUE(FileBytes(KeptPath()) == notUtf8) << "the original bytes are kept";
    HistoryStore reloaded;
    ASSERT_TRUE(reloaded.LoadFrom(HistoryPath()));
    EXPECT_EQ(DescribeAll(reloaded), DescribeAll(store_));
}

TEST_F(HistoryTest, AFileAnotherProgramHeldIsNeverWrittenOver) {
    const std::string file = R"([[1,"a",2,"b",3,"c",4]])";
    ASSERT_TRUE(testing_support::WriteBytes(HistoryPath(), file));
    {
        testing_support::HeldFile holder(HistoryPath(), 0);
        ASSERT_TRUE(holder.IsOpen());
        EXPECT_FALSE(store_.LoadFrom(HistoryPath()));
    }
    EXPECT_EQ(store_.Count(), 0u);
    Fill(2);
    EXPECT_TRUE(store_.SaveTo(folder_.File(L"Other.json"))) << "only that file is left alone";
    EXPECT_FALSE(store_.SaveTo(HistoryPath()));
    EXPECT_FALSE(store_.SaveTo(HistoryPath())) << "nor once it is free: what it holds was never read";
    EXPECT_TRUE(FileBytes(HistoryPath()) == file);
    EXPECT_FALSE(utils::FileExists(KeptPath()));
}

TEST_F(HistoryTest, AnUnreadableFileIsKeptAsideBeforeASaveReplacesIt) {
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"an object at the root", R"({"History":[[1,"a",2,"",3,"",4]]})"},
        {"a bare number", "42"},
        {"an empty file", ""},
        {"a file larger than any history", "[" + std::string(4 * 1024 * 1024, ' ') + "]"},
        // A file cut short would otherwise lose its other entries at the next save.
        {"cut inside an element", R"([[1,"a",2,"b",3,"c",4],[2,"d",3)"},
        {"cut inside a text", R"([[1,"a",2,"b",3,"c)"},
        {"cut after a whole entry", R"([[1,"a",2,"b",3,"c",4],)"},
    };
    const TranslateData record = Record(1, L"kept");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testing_support::WriteBytes(KeptPath(), "an earlier one"));
        Fill(3);
        EXPECT_FALSE(LoadText(c.file));
        EXPECT_EQ(store_.Count(), 0u);
        EXPECT_FALSE(utils::FileExists(HistoryPath()));
        EXPECT_TRUE(FileBytes(KeptPath()) == c.file) << "the file is kept byte for byte";

        store_.Add(&record);
        ASSERT_TRUE(store_.SaveTo(HistoryPath()));
        EXPECT_TRUE(FileBytes(KeptPath()) == c.file);
        HistoryStore reloaded;
        ASSERT_TRUE(reloaded.LoadFrom(HistoryPath()));
        EXPECT_EQ(Texts(reloaded), std::vector<std::wstring>{L"kept"});
    }
}

TEST_F(HistoryTest, SaveAndLoadGiveBackEveryField) {
    const TranslateData one = Record(3, L"src", 133000000000000000ull, 17, 46, L"dst", L"rom");
    store_.Add(&one);
    ASSERT_TRUE(store_.SaveTo(HistoryPath()));
    // Fixes the format byte for byte: a byte order mark, no spaces, and the time as a whole number
    // with all its digits.
    EXPECT_EQ(FileBytes(HistoryPath()), "\xEF\xBB\xBF[[3,\"src\",17,\"dst\",46,\"rom\",133000000000000000]]");

    // Mixes characters that JSON must escape, including a control character, with text of two,
    // three and four bytes in UTF-8. The spaces keep a hex escape from running into the next
    // character.
    const std::wstring tricky = L"quote \" backslash \\ slash / <tag> tab\t line\r\n\x00E9 \x4E2D \xD83D\xDE00 \x0001";
    // Extremes of each field: a negative service, the largest int, the largest 64-bit time and
    // empty texts. No two of these are the same request, so all of them stay.
    const TranslateData others[] = {
        Record(-7, tricky, 0, 0, 1000, tricky, tricky),
        Record(2147483647, L"", UINT64_MAX, 59, 1, L"", L""),
        Record(1, L"\x0416", 1, 46, 17, L"zh", L"zh\x00EC"),
    };
    for (const TranslateData& record : others) {
        store_.Add(&record);
    }
    ASSERT_TRUE(store_.SaveTo(HistoryPath()));
    HistoryStore loaded;
    ASSERT_TRUE(loaded.LoadFrom(HistoryPath()));
    EXPECT_EQ(DescribeAll(loaded), DescribeAll(store_));

    store_.Clear();
    ASSERT_TRUE(store_.SaveTo(HistoryPath()));
    EXPECT_EQ(FileBytes(HistoryPath()), "\xEF\xBB\xBF[]");
    // Still holds the four entries loaded above, so the empty array has to clear them.
    ASSERT_TRUE(loaded.LoadFrom(HistoryPath()));
    EXPECT_EQ(loaded.Count(), 0u);

    // A failed save leaves the history in memory and the folder as they were.
    store_.Add(&one);
    // The subfolder does not exist and saving does not create it, so the write fails.
    EXPECT_FALSE(store_.SaveTo(folder_.File(L"missing\\History.json")));
    EXPECT_EQ(store_.Count(), 1u);
}

TEST(History, RecordTranslationKeepsOnlyTranslationsWhileTheHistoryIsOn) {
    struct Case {
        bool enableHistory;
        const wchar_t* translation;
        bool recorded;
    };
    const Case cases[] = {
        {true, L"hola", true},
        {false, L"hola", false},
        {true, L"<Info> No connection.", false},
        {true, L"<Info>", true},
    };
    HistoryStore& store = history::GetHistoryStore();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enableHistory << " " << c.translation);
        settings::GetSettings().enableHistory = c.enableHistory;
        store.Clear();
        history::RecordTranslation(Record(1, L"hello", 1, 17, 46, c.translation));
        EXPECT_EQ(store.Count(), c.recorded ? 1u : 0u);
    }
    store.Clear();
    settings::ResetSettings();
}

} // namespace
