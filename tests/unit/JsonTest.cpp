/*
 * Tests the JSON reader, the writer and the file functions around them. Most reader tests parse a
 * text and write it back, so the expected strings show what was kept and how it is formatted. The
 * reader is lenient: at a syntax error it stops and keeps what it has, but it refuses a text that
 * ends inside its root. The file tests cover encodings, saves that fail or are interrupted, and
 * files held open by other programs, using real files in a temporary folder. The last test damages
 * documents at random and checks that whatever still parses survives a round trip.
 */
#include <gtest/gtest.h>

#include "json/DataFileGuard.h"
#include "json/Json.h"
#include "support/TempFolder.h"

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using testing_support::HeldFile;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

namespace {

// The root's compact text, or "<none>" when the text has no root of that kind.
std::wstring ObjectText(const std::wstring& text) {
    auto root = json::ParseObject(text);
    return root ? json::ToText(*root) : L"<none>";
}

std::wstring ArrayText(const std::wstring& text) {
    auto root = json::ParseArray(text);
    return root ? json::ToText(*root) : L"<none>";
}

// The expected text is the writer's compact output, not the input, so a case covers reading and
// formatting together.
struct ReadCase {
    const wchar_t* input;
    const wchar_t* expected;
};

TEST(JsonReader, LenientObjects) {
    // A stop gives up the rest of the object, not just the bad member: in {"a":x,"b":1} the reader
    // stops at x, so "b" is lost too.
    const ReadCase cases[] = {
        {L"{\"a\":1,\"a\":2}", L"{\"a\":2}"}, // a repeated name replaces the earlier value
        {L"{\"a\":1 \"b\":2}", L"{\"a\":1}"}, // missing comma ends the object
        {L"{\"a\":tru}", L"{\"a\":true}"},    // literals are not checked
        {L"{\"a\":fals}", L"{\"a\":false}"},
        {L"{\"a\":nuxx}", L"{\"a\":null}"},
        {L" \t\r\n{ \"a\" : [ 1 , 2 ] } junk", L"{\"a\":[1,2]}"}, // whitespace, and text after the root
        {L"{\"a\":}", L"{}"},                                     // no value: nothing stored
        {L"{\"a\" 1}", L"{}"},
        {L"{1:2}", L"{}"},
        {L"{\"a\":x,\"b\":1}", L"{}"},
        {L"{\"a\":[1,}],\"b\":2}", L"{\"a\":[1]}"}, // the inner stop ends the outer object too
        {L"{}", L"{}"},
        {L"{\"\":0}", L"{\"\":0}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ObjectText(c.input), c.expected) << "input: " << testing::PrintToString(std::wstring(c.input));
    }
}

TEST(JsonReader, LenientArraysAndNumbers) {
    // A point or an exponent makes a number a double, written with six decimals; digits alone stay
    // an integer. Integers too large for 64 bits are held at the nearest limit, and a minus sign
    // without digits reads as 0.
    const ReadCase cases[] = {
        {L"[1 2]", L"[1]"},
        {L"[,1]", L"[1]"},
        {L"[1e3,1.5,123,1E-2]", L"[1000.000000,1.500000,123,0.010000]"},
        {L"[99999999999999999999]", L"[9223372036854775807]"},
        {L"[-99999999999999999999]", L"[-9223372036854775808]"},
        {L"[-9223372036854775808]", L"[-9223372036854775808]"},
        {L"[-,1.,007,-0]", L"[0,1.000000,7,0]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArrayText(c.input), c.expected) << "input: " << testing::PrintToString(std::wstring(c.input));
    }

    // Out-of-range doubles become the nearest finite value, so they can be written as numbers again.
    auto big = json::ParseArray(L"[1e999,-1e999,1e-999]");
    ASSERT_TRUE(big);
    ASSERT_EQ(big->Count(), 3u);
    // The casts don't check the kind; they rely on the exponent having made these values doubles.
    EXPECT_EQ(static_cast<json::Double*>(big->At(0))->Get(), DBL_MAX);
    EXPECT_EQ(static_cast<json::Double*>(big->At(1))->Get(), -DBL_MAX);
    EXPECT_EQ(static_cast<json::Double*>(big->At(2))->Get(), 0.0);
    // DBL_MAX is written out with 309 digits before the point, and that long form has to read back
    // to the same value.
    EXPECT_EQ(ArrayText(json::ToText(*big)), json::ToText(*big));
}

TEST(JsonReader, Strings) {
    const ReadCase cases[] = {
        {L"[\"\\u00e9\\u4e2d\"]", L"[\"\u00e9\u4e2d\"]"},
        {L"[\"a\\\"b\\\\c\\/d\\x\"]", L"[\"a\\\"b\\\\c/dx\"]"}, // other escaped characters stand for themselves
        {L"[\"\\b\\f\\n\\r\\t\"]", L"[\"\\b\\f\\n\\r\\t\"]"},
        {L"[\"\\u12\"]\"]", L"[\"\\u0012\"]"}, // the four characters are consumed anyway
        {L"[\"\\uzz41\"]", L"[\"\\u0000\"]"},  // no digits read: code unit 0
        {L"[\"ab\\u1\"]", L"[\"ab1\"]"},       // too short: backslash and u give nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ArrayText(c.input), c.expected) << "input: " << testing::PrintToString(std::wstring(c.input));
    }

    // A character beyond 16 bits comes as two escapes and is kept as its two UTF-16 units, neither
    // merged nor replaced.
    auto emoji = json::ParseArray(L"[\"\\ud83d\\ude00\"]");
    ASSERT_TRUE(emoji && emoji->AtString(0));
    EXPECT_EQ(emoji->AtString(0)->Get(), std::wstring(L"\xD83D\xDE00"));
}

// A file cut short (a save that never finished, a copy that stopped) must not pass for a
// complete one whose rest took the default values.
TEST(JsonReader, ATextThatEndsInsideItsRootIsRefused) {
    const wchar_t* cut[] = {
        L"{",
        L"{\"a\"",
        L"{\"a\":",
        L"{\"a\":1",
        L"{\"a\":1,",
        L"{\"a\":fals",
        L"{\"a\":\"x",
        L"{\"a\":{\"b\":{\"c\":",
        L"{\"a\":[1,2]",
        L"[",
        L"[1,2",
        L"[\"abc",
        L"[\"\\",
        L"[\"ab\\u12",
        L"[{}, [",
        L"[nul",
    };
    for (const wchar_t* text : cut) {
        // Both functions have to refuse the text: one because it ends inside the root, the other
        // because the root is of the wrong kind.
        EXPECT_EQ(ObjectText(text), L"<none>") << testing::PrintToString(std::wstring(text));
        EXPECT_EQ(ArrayText(text), L"<none>") << testing::PrintToString(std::wstring(text));
    }
    // The same documents complete, and stops inside that are not at the end, are read.
    EXPECT_EQ(ObjectText(L"{\"a\":{\"b\":{\"c\":1}}}"), L"{\"a\":{\"b\":{\"c\":1}}}");
    EXPECT_EQ(ArrayText(L"[1,2] "), L"[1,2]");
    // Here the reader has already stopped at the missing comma, with the 2 still unread. That is a
    // syntax error, not a cut, so the value before it is kept.
    EXPECT_EQ(ArrayText(L"[1 2"), L"[1]");
    EXPECT_EQ(ObjectText(L"{\"a\":1 \"b\""), L"{\"a\":1}");
}

TEST(JsonReader, RootKindDecides) {
    EXPECT_FALSE(json::ParseObject(L""));
    EXPECT_FALSE(json::ParseObject(L"   "));
    EXPECT_FALSE(json::ParseObject(L"[1]"));
    EXPECT_FALSE(json::ParseObject(L"\"text\""));
    EXPECT_FALSE(json::ParseArray(L"{}"));
    // Unlike whitespace, other text before the root is not skipped.
    EXPECT_FALSE(json::ParseArray(L"x[1]"));
    EXPECT_TRUE(json::ParseArray(L"[]"));
}

TEST(JsonReader, DeepNestingDoesNotExhaustTheStack) {
    std::wstring deep(200000, L'[');
    // Nothing closes these brackets, so a reader that went on to the end would refuse the text as
    // cut. It is accepted because the reader stops going deeper long before that.
    auto array = json::ParseArray(deep);
    ASSERT_TRUE(array);
    const std::wstring text = json::ToText(*array);
    EXPECT_EQ(text.substr(0, 4), L"[[[[");
    // What was kept is shallow enough to be read again in full, so writing it and reading it back
    // changes nothing.
    EXPECT_EQ(ArrayText(text), text);

    std::wstring objects;
    for (int i = 0; i < 100000; ++i) {
        objects += L"{\"a\":";
    }
    EXPECT_TRUE(json::ParseObject(objects));
}

TEST(JsonReader, NestingDepthOfATextBeforeItIsParsed) {
    // The deepest point counts, not the depth at the end: [[[]]] reaches 3, which is within a
    // limit of 3 but not of 2. In ["\\"[[] the backslash is itself escaped, so the string ends
    // there and the brackets after it count, giving 3. The last two cases pin the reader's own
    // limit at 512.
    const struct {
        std::wstring text;
        int limit;
        bool deeper;
    } cases[] = {
        {L"[[[]]]", 3, false},
        {L"[[[]]]", 2, true},
        {L"{\"a\":[{\"b\":1}]}", 3, false},
        {L"{\"a\":[{\"b\":[]}]}", 3, true},
        // Brackets in strings, escaped quotation marks included, do not count.
        {L"[\"[[[[{{{{\"]", 1, false},
        {L"[\"\\\"[[[[\"]", 1, false},
        {L"[\"\\\\\"[[]", 3, false},
        {L"[\"\\\\\"[[]", 2, true},
        // Closers without openers and text that is no JSON.
        {L"]]]][[", 2, false},
        {L"<html>[[[</html>", 2, true},
        {std::wstring(513, L'['), json::kMaxNesting, true},
        {std::wstring(512, L'['), json::kMaxNesting, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json::NestsDeeperThan(c.text, c.limit), c.deeper) << c.limit << " " << testing::PrintToString(c.text);
    }
}

TEST(JsonModel, TypedLookupsTreatWrongKindsAsMissing) {
    auto root = json::ParseObject(L"{\"i\":5,\"s\":\"x\",\"b\":true,\"o\":{},\"a\":[1,\"two\"],\"d\":0.5}");
    ASSERT_TRUE(root);
    // The lookups return pointers, so these checks ask whether a value of that kind is there, not
    // whether it is true or nonzero.
    EXPECT_TRUE(root->GetInteger(L"i"));
    EXPECT_FALSE(root->GetInteger(L"s"));
    EXPECT_FALSE(root->GetString(L"i"));
    EXPECT_FALSE(root->GetBoolean(L"i"));
    EXPECT_FALSE(root->GetInteger(L"d"));
    EXPECT_FALSE(root->GetObject(L"a"));
    EXPECT_FALSE(root->GetArray(L"o"));
    EXPECT_FALSE(root->Get(L"missing"));
    EXPECT_FALSE(root->Get(L"I")); // names are case-sensitive
    json::Array* array = root->GetArray(L"a");
    ASSERT_TRUE(array);
    EXPECT_TRUE(array->AtInteger(0));
    EXPECT_FALSE(array->AtInteger(1));
    EXPECT_TRUE(array->AtString(1));
    EXPECT_FALSE(array->At(2));

    // A null pointer is refused and changes nothing: the old member stays, and the array keeps its
    // length. JSON's null is a value object of its own.
    EXPECT_FALSE(root->Set(L"i", nullptr));
    EXPECT_EQ(root->GetInteger(L"i")->Get(), 5);
    EXPECT_FALSE(array->Push(nullptr));
    EXPECT_EQ(array->Count(), 2u);
}

TEST(JsonWriter, Texts) {
    json::Object object;
    object.Set(L"d", std::make_unique<json::Double>(0.25));
    object.SetString(L"s", L"\t<\u00e9>\x01\x0B/");
    // The literal is split because \x takes in as many hex digits as follow, and 'b' is one. Half
    // a surrogate pair has no UTF-8 form, so the writer escapes it.
    object.SetString(L"lone", std::wstring(L"a\xD800"
                                           L"b"));
    object.Set(L"n", std::make_unique<json::Null>());
    object.SetBoolean(L"t", true);
    object.SetBoolean(L"f", false);
    object.SetInteger(L"min", INT64_MIN);
    object.Set(L"o", std::make_unique<json::Object>());
    object.Set(L"a", std::make_unique<json::Array>());
    // JSON has no notation for NaN, so it is written as zero to keep the text readable.
    object.Set(L"nan", std::make_unique<json::Double>(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(json::ToText(object), L"{\"d\":0.250000,\"s\":\"\\t\\u003C\u00e9\\u003E\\u0001\\u000B/\","
                                    L"\"lone\":\"a\\uD800b\",\"n\":null,\"t\":true,\"f\":false,"
                                    L"\"min\":-9223372036854775808,\"o\":{},\"a\":[],\"nan\":0.000000}");
    // Replacing a member keeps its place.
    object.SetInteger(L"d", 1);
    EXPECT_EQ(json::ToText(object).substr(0, 7), L"{\"d\":1,");
}

// The bytes are a std::string because many cases hold zero bytes; those give their length
// explicitly, as a plain literal would end at the first zero.
struct FileCase {
    const char* name;
    std::string bytes;
    bool ok;
    std::wstring text;
};

TEST(JsonTextFile, Encodings) {
    TempFolder folder;
    // Text ends at the first zero character: the first UTF-16 case holds a, b, zero, c and reads
    // as "ab". A last byte without its partner is dropped. Some literals are split after \xFE so
    // that the 'a' isn't taken as another hex digit.
    const FileCase cases[] = {
        {"empty file", "", true, L""},
        {"mark only", "\xEF\xBB\xBF", true, L""},
        {"utf-8 with mark", "\xEF\xBB\xBF{\"a\":\"\xC3\xA9\"}", true, L"{\"a\":\"\u00e9\"}"},
        {"utf-8 without mark", "{\"a\":1}", true, L"{\"a\":1}"},
        {"single byte", "x", true, L"x"},
        {"utf-16 le with mark",
         std::string("\xFF\xFE"
                     "a\0b\0\0\0c\0",
                     10),
         true, L"ab"},
        {"utf-16 be with mark", std::string("\xFE\xFF\0a\0b\x4E\x2D", 8), true, L"ab\u4e2d"},
        {"utf-16 le without mark", std::string("a\0b\0", 4), true, L"ab"},
        {"utf-16 odd byte",
         std::string("\xFF\xFE"
                     "a\0b",
                     5),
         true, L"a"},
        // Plain text has zero high bytes: a zero first byte means big-endian.
        {"utf-16 be without mark", std::string("\0{\0\"\0a\0\"", 8), true, L"{\"a\""},
        {"leading zero byte", std::string("\0a", 2), true, L"a"},
    };
    for (const auto& c : cases) {
        const std::wstring path = folder.File(L"case.txt");
        ASSERT_TRUE(WriteBytes(path, c.bytes)) << c.name;
        // Old content in the variable shows up a read that succeeds without setting it, above all
        // for the empty file.
        std::wstring text = L"stale";
        EXPECT_EQ(json::ReadTextFile(path, text), c.ok) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }

    // Invalid UTF-8 must read without harm (the system replaces bad sequences).
    const std::wstring bad = folder.File(L"bad.txt");
    ASSERT_TRUE(WriteBytes(bad, "{\"a\":\"\xC3\x28\xFF\xC0\x80\"}"));
    std::wstring text;
    // The system may refuse the file or replace the bad bytes. If it is read, it must still parse,
    // since the damage lies inside a string.
    if (json::ReadTextFile(bad, text)) {
        EXPECT_TRUE(json::ParseObject(text));
    }

    EXPECT_FALSE(json::ReadTextFile(folder.File(L"missing.txt"), text));
    // A failed read clears the text, so a caller can't take the previous file's content for this
    // one's.
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(json::ParseObject(L""));
}

TEST(JsonTextFile, WritesUtf8WithMarkAndReplacesWhole) {
    TempFolder folder;
    const std::wstring path = folder.File(L"Options.json");
    ASSERT_TRUE(json::WriteTextFile(path, L"{\"a\":\"\u00e9\"}"));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_EQ(bytes, "\xEF\xBB\xBF{\"a\":\"\xC3\xA9\"}");

    ASSERT_TRUE(json::WriteTextFile(path, L"[]"));
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_EQ(bytes, "\xEF\xBB\xBF[]");

    ASSERT_TRUE(json::WriteTextFile(path, L""));
    ASSERT_TRUE(ReadBytes(path, bytes));
    // An empty text gets no byte order mark, so the file really is 0 bytes long.
    EXPECT_EQ(bytes, "");

    // Nothing but the target is left in the folder.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(folder.File(L"*").c_str(), &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names;
    do {
        if (std::wstring(data.cFileName) != L"." && std::wstring(data.cFileName) != L"..") {
            names.push_back(data.cFileName);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    EXPECT_EQ(names, std::vector<std::wstring>{L"Options.json"});
}

TEST(JsonTextFile, FailedSaveKeepsThePreviousFile) {
    TempFolder folder;
    const std::wstring path = folder.File(L"History.json");
    ASSERT_TRUE(json::WriteTextFile(path, L"{\"old\":1}"));

    // Another program holds the file open without sharing: the save fails
    // and the old content stays, with no temporary file left behind.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(json::WriteTextFile(path, L"{\"new\":2}"));
    // The reason is the save's own, for the message that tells the user.
    const DWORD error = GetLastError();
    EXPECT_TRUE(error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) << error;
    CloseHandle(held);

    std::wstring text;
    ASSERT_TRUE(json::ReadTextFile(path, text));
    EXPECT_EQ(text, L"{\"old\":1}");
    int files = 0;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(folder.File(L"*").c_str(), &data);
    do {
        // Counting only what is not a directory leaves out the "." and ".." entries.
        files += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : 1;
    } while (FindNextFileW(find, &data));
    FindClose(find);
    EXPECT_EQ(files, 1);

    // A folder that does not exist cannot be written to.
    EXPECT_FALSE(json::WriteTextFile(folder.File(L"no\\such\\folder.json"), L"{}"));
}

// A small deterministic generator, so a failure can be reproduced.
class Random {
public:
    // The seed must not be 0: shifts and XOR turn 0 into 0 again, so all draws would be 0.
    explicit Random(uint64_t seed) : state_(seed) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<uint32_t>(state_);
    }
    // An empty range gives 0 instead of a division by zero. A caller that uses the result as an
    // index still has to rule out an empty text first.
    size_t Below(size_t n) { return n == 0 ? 0 : Next() % n; }

private:
    uint64_t state_;
};

TEST(JsonTextFile, AFileAnotherProgramHasOpenIsReadOrWaitedFor) {
    TempFolder folder;
    const std::wstring path = folder.File(L"Options.json");
    ASSERT_TRUE(WriteBytes(path, "{\"a\":1}"));
    std::wstring text;
    {
        // An editor that has it open for reading and writing, sharing both.
        HeldFile editor(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(editor.IsOpen());
        // A reader has to share writing as well, because the editor already holds write access;
        // otherwise the open would fail.
        EXPECT_EQ(json::ReadTextFileChecked(path, text), json::TextFileRead::Read);
        EXPECT_EQ(text, L"{\"a\":1}");
    }
    {
        // A tool that shares nothing, and lets go while the reader waits.
        HeldFile scanner(path, 0);
        ASSERT_TRUE(scanner.IsOpen());
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(json::ReadTextFileChecked(path, text, json::kMaxTextFileBytes, 200), json::TextFileRead::Unavailable);
        // The bound is lower than the 200 ms allowed, which leaves room for the coarse steps of
        // the tick count.
        EXPECT_GE(GetTickCount64() - start, 150u) << "it was waited for";
        // The thread lets go after about 150 ms, well within the 5000 ms the reader may wait, so
        // this read has to retry and succeed.
        const utils::UniqueKernelHandle release(CreateThread(
            nullptr, 0,
            [](void* held) -> DWORD {
                Sleep(150);
                static_cast<HeldFile*>(held)->Close();
                return 0;
            },
            &scanner, 0, nullptr));
        ASSERT_TRUE(release);
        EXPECT_EQ(json::ReadTextFileChecked(path, text, json::kMaxTextFileBytes, 5000), json::TextFileRead::Read);
        EXPECT_EQ(text, L"{\"a\":1}");
        // The thread uses the local object through a pointer, so it has to end before the block
        // destroys that object.
        WaitForSingleObject(release.Get(), INFINITE);
    }
    // A missing file is told apart from one that can't be opened: the first may be created, the
    // second may hold data.
    EXPECT_EQ(json::ReadTextFileChecked(folder.File(L"none.json"), text), json::TextFileRead::Missing);
}

std::string BytesOf(const std::wstring& path) {
    std::string bytes;
    return ReadBytes(path, bytes) ? bytes : std::string("<none>");
}

// What a store read at start must survive its save at exit.
TEST(JsonDataFileGuard, ASaveNeverDestroysWhatTheReadCouldNotTakeIn) {
    TempFolder folder;
    const std::wstring path = folder.File(L"History.json");
    const std::wstring kept = path + L".unreadable";
    std::wstring text;
    using Loaded = json::DataFileGuard::Loaded;

    // The guard remembers how the last read went, and MayWrite answers from that. A store
    // therefore has to use the same guard for its read and its later save.
    json::DataFileGuard guard;
    EXPECT_EQ(guard.Read(path, text), Loaded::Missing);
    EXPECT_TRUE(guard.MayWrite(path));

    // Held by another program all through the read: never written over.
    ASSERT_TRUE(WriteBytes(path, "[1]"));
    {
        HeldFile held(path, 0);
        ASSERT_TRUE(held.IsOpen());
        EXPECT_EQ(guard.Read(path, text, json::kMaxTextFileBytes, 100), Loaded::Refused);
    }
    EXPECT_FALSE(guard.MayWrite(path));
    EXPECT_FALSE(guard.MayWrite(path)) << "not once it is free again either: its content was never read";
    EXPECT_TRUE(guard.MayWrite(folder.File(L"other.json"))) << "another file is not watched";

    // Bytes that are not UTF-8: read with U+FFFD, and kept as they were before the rewrite.
    const std::string invalid = "[\"caf\xE9 \xFF\"]";
    ASSERT_TRUE(WriteBytes(path, invalid));
    EXPECT_EQ(guard.Read(path, text), Loaded::Text);
    EXPECT_EQ(text, L"[\"caf\xFFFD \xFFFD\"]");
    EXPECT_EQ(BytesOf(kept), "<none>") << "kept only when a save comes";
    // This call does more than answer: it copies the original bytes aside before it allows the
    // write.
    EXPECT_TRUE(guard.MayWrite(path));
    EXPECT_EQ(BytesOf(kept), invalid);
    // Stands for the save itself. If the next call made its copy again, "[]" would replace the
    // only copy of the original bytes.
    EXPECT_TRUE(WriteBytes(path, "[]"));
    EXPECT_TRUE(guard.MayWrite(path)) << "kept once";
    EXPECT_EQ(BytesOf(kept), invalid);

    // Text that does not parse, or a file too large: kept aside at once.
    ASSERT_TRUE(WriteBytes(path, "[1,"));
    EXPECT_EQ(guard.Read(path, text), Loaded::Text);
    // The guard can't know that the text failed to parse, so the caller has to tell it. The new
    // copy replaces the one kept before.
    guard.Unparsable();
    EXPECT_EQ(BytesOf(kept), "[1,");
    EXPECT_TRUE(guard.MayWrite(path));
    ASSERT_TRUE(WriteBytes(path, "[12345]"));
    // The file has 7 bytes and the limit is 4. This is refused like the held file, but its bytes
    // could be copied aside, so the write is allowed afterwards.
    EXPECT_EQ(guard.Read(path, text, 4), Loaded::Refused);
    EXPECT_EQ(BytesOf(kept), "[12345]");
    EXPECT_TRUE(guard.MayWrite(path));
}

TEST(JsonTextFile, TheTemporaryFilesOfInterruptedSavesAreRemoved) {
    TempFolder folder;
    const auto make = [&](const wchar_t* name, bool old) {
        const std::wstring path = folder.File(name);
        EXPECT_TRUE(WriteBytes(path, "half a save"));
        if (old) {
            const utils::UniqueFile file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            FILETIME now{};
            GetSystemTimeAsFileTime(&now);
            ULARGE_INTEGER time{{now.dwLowDateTime, now.dwHighDateTime}};
            // File times count steps of 100 ns, so a second is 10,000,000 of them and this goes
            // back one hour. The two halves are joined into 64 bits first so that the subtraction
            // borrows correctly.
            time.QuadPart -= 3600ull * 10'000'000;
            const FILETIME hourAgo{time.LowPart, time.HighPart};
            EXPECT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &hourAgo));
        }
        return path;
    };
    const std::wstring left = make(L"lgtA1.tmp", true);
    const std::wstring recent = make(L"lgtB2.tmp", false);
    const std::wstring stillWritten = make(L"lgtC3.tmp", true);
    const std::wstring someoneElses = make(L"other.tmp", true);
    const std::wstring options = make(L"Options.json", true);
    // Opened without sharing, as by a save still in progress, so it can't be deleted however old
    // it is.
    HeldFile writer(stillWritten, 0);
    ASSERT_TRUE(writer.IsOpen());

    // Just one file qualifies: it has the name pattern of a save, is old and is not in use. The
    // others each fail one of these conditions, or the name pattern in the last two cases.
    EXPECT_EQ(json::RemoveLeftoverSaves(folder.Path()), 1u);
    // Closed first, because the check below has to open this file to read it.
    writer.Close();
    EXPECT_EQ(BytesOf(left), "<none>");
    for (const std::wstring& kept : {recent, stillWritten, someoneElses, options}) {
        EXPECT_EQ(BytesOf(kept), "half a save") << testing::PrintToString(kept);
    }
    EXPECT_EQ(json::RemoveLeftoverSaves(folder.File(L"missing")), 0u);
}

TEST(JsonFuzz, DamagedDocumentsNeverCrashAndWhatIsWrittenReadsBack) {
    const std::wstring seeds[] = {
        L"{\"General\":{\"TranslateServiceId\":1,\"WindowMainPlacement\":\"2C000000\",\"TextSize\":9,"
        L"\"InstantTranslation\":false},\"Proxy\":{\"Host\":\"proxy\",\"Port\":8080,\"Password\":\"\"},"
        L"\"ServicesOrder\":[1,5,12,13,9,7,11],\"DisabledServices\":[]}",
        L"{\"LanguageCode\":\"de\",\"Strings\":[[171,\"L\u00f6schen\\t(Strg+N)\"],[181,\"<a>%s</a>\"]],"
        L"\"Windows\":[{\"Id\":1,\"Caption\":\"\",\"Controls\":[[1004,\"\u00dcbersetzen\"]]}]}",
        L"[{\"s\":\"\\ud83d\\ude00 \\u00e9\",\"d\":-12.5e-3,\"n\":null,\"t\":true},[[],{}],-0,1e308]",
    };
    // Mostly characters that mean something to the reader, so that a single edit is likely to
    // change the structure. The two surrogate halves can end up alone or in the wrong order.
    const wchar_t alphabet[] = L"{}[]\":,\\ -+.eE0123456789tfnu\"abc\t\n\xD800\xDC00\x00e9\x4e2d";
    TempFolder folder;
    Random random(0x5eed1234abcdULL);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::wstring text = seeds[random.Below(std::size(seeds))];
        const int edits = 1 + static_cast<int>(random.Below(6));
        // An edit can empty the text, for instance a cut at position 0. The loop then ends, as
        // there is no character left to index.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const size_t at = random.Below(text.size());
            // The array also holds the terminating zero, which the -1 leaves out of the choice.
            const wchar_t c = alphabet[random.Below(std::size(alphabet) - 1)];
            switch (random.Below(4)) {
            case 0:
                text.resize(at); // truncation
                break;
            case 1:
                text[at] = c;
                break;
            case 2:
                text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c);
                break;
            default:
                // Removes 1 to 8 characters; near the end, erase stops at the last one.
                text.erase(at, 1 + random.Below(8));
                break;
            }
        }
        std::unique_ptr<json::Value> root = json::ParseObject(text);
        // Each parser accepts just its own kind of root, so the second gets its turn when the
        // first finds no object.
        if (!root) {
            root = json::ParseArray(text);
        }
        if (!root) {
            continue;
        }
        ++parsed;
        const std::wstring written = json::ToText(*root);
        // The damaged input can't be compared, since the reader drops and normalises parts of it.
        // Once written, though, the text has to come back unchanged.
        const std::wstring again = root->GetKind() == json::Kind::Object ? ObjectText(written) : ArrayText(written);
        ASSERT_EQ(again, written) << "round " << round;
        // At most 120 of the 3000 rounds also go through a file, which keeps the test quick. Lone
        // surrogates survive the UTF-8 there because the writer has escaped them.
        if (round % 25 == 0) {
            const std::wstring path = folder.File(L"fuzz.json");
            ASSERT_TRUE(json::WriteTextFile(path, written));
            std::wstring read;
            ASSERT_TRUE(json::ReadTextFile(path, read));
            ASSERT_EQ(read, written) << "round " << round;
        }
    }
    EXPECT_GT(parsed, 1000); // the mutations must leave most documents readable, or the test proves little
}

} // namespace
