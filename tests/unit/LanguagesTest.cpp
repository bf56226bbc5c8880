/*
 * Checks how Windows language identifiers become the program's own language numbers, how a
 * starting pair of languages is chosen, and which locale name each number has. The first two tests
 * run tables of inputs with fixed results, so a renumbered language table breaks them. The last
 * one compares the names with what the running system reports, and therefore skips locales that
 * system does not have.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "languages/Languages.h"
#include "languages/SystemLanguages.h"

#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(SystemLanguages, FromWindowsId) {
    // The low word alone counts: 0x04090419 gives 46 and 0x04190409 gives 17. Regional variants
    // mostly share a number, but 0x0804 gives 11 and 0x0404 gives 12, and 0x041A gives 13 where
    // 0x081A gives 47, so the primary language is not enough to decide.
    const struct {
        uint32_t id;
        int language;
    } cases[] = {
        {0x0409, 17},     {0x0809, 17},     {0x0C09, 17},     {0x0000, 17}, {0x0436, 2},  {0x041C, 4},
        {0x0401, 5},      {0x3C01, 5},      {0x4001, 5},      {0x042B, 6},  {0x0804, 11}, {0x1404, 11},
        {0x0404, 12},     {0x041A, 13},     {0x0813, 16},     {0x0425, 18}, {0x0464, 20}, {0x040C, 21},
        {0x380C, 21},     {0x200C, 21},     {0x1407, 23},     {0x0411, 33}, {0x0437, 34}, {0x0814, 41},
        {0x0816, 44},     {0x0419, 46},     {0x0819, 46},     {0x081A, 47}, {0x0C1A, 47}, {0x040A, 50},
        {0x500A, 50},     {0x0C0A, 50},     {0x081D, 52},     {0x0420, 56}, {0x043D, 59}, {0x00010419, 46},
        {0xFFFF0407, 23}, {0x04090419, 46}, {0x04190409, 17},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languages::LanguageFromWindowsId(c.id), c.language) << std::hex << "id 0x" << c.id;
    }
}

TEST(SystemLanguages, PairDecision) {
    // The order of the layouts matters, and so does the system language: layouts 46 and 23 give
    // 23, 46 when the system is 23, but 46, 23 when it is 21. A repeated layout counts once, as in
    // 46, 46, 23, 21, which gives 46, 23.
    const struct {
        int system;
        std::vector<int> layouts;
        int first;
        int second;
    } cases[] = {
        {17, {}, 17, 46},           {46, {}, 46, 17},           {17, {46}, 46, 17},
        {23, {46}, 46, 23},         {17, {17}, 17, 46},         {46, {46}, 46, 17},
        {46, {46, 46}, 46, 17},     {46, {17, 46}, 46, 17},     {23, {46, 17}, 46, 17},
        {23, {46, 23}, 23, 46},     {23, {46, 23, 46}, 23, 46}, {46, {46, 23}, 46, 23},
        {21, {46, 23}, 46, 23},     {17, {46, 23, 21}, 46, 23}, {17, {46, 46, 23, 21}, 46, 23},
        {46, {23, 21, 50}, 46, 17},
    };
    for (const auto& c : cases) {
        // Starting from -1, which no case expects, shows that the call sets both results.
        int first = -1;
        int second = -1;
        languages::ChooseLanguagePair(c.system, c.layouts, first, second);
        EXPECT_EQ(first, c.first) << "system " << c.system << ", " << c.layouts.size() << " layouts";
        EXPECT_EQ(second, c.second) << "system " << c.system << ", " << c.layouts.size() << " layouts";
    }

    int first = 0;
    int second = 0;
    languages::DefaultLanguagePair(first, second);
    // The pair depends on the machine running the test, so only its range and the difference of
    // the two are checked.
    EXPECT_TRUE(first >= 2 && first <= 59) << first;
    EXPECT_TRUE(second >= 2 && second <= 59) << second;
    EXPECT_NE(first, second);
}

// The table's English name and the system's for a locale agree when one is the other or begins it
// ("Norwegian" and "Norwegian Bokmål", "Serbian" and "Serbian (Latin)").
bool SameLanguageName(const std::wstring& ours, const std::wstring& system) {
    const auto begins = [](const std::wstring& longer, const std::wstring& shorter) {
        // The size check keeps the index below in range. The space after the prefix makes it end
        // at a whole word.
        return longer.size() > shorter.size() && longer.compare(0, shorter.size(), shorter) == 0 &&
               longer[shorter.size()] == L' ';
    };
    return ours == system || begins(ours, system) || begins(system, ours);
}

TEST(Languages, EachRealLanguageHasTheLocaleNameOfItsOwnLanguage) {
    std::set<std::wstring> seen;
    int known = 0;
    for (int number = 0; number < languages::kLanguageCount; ++number) {
        const std::wstring name = languages::LocaleName(number);
        if (!languages::IsRealLanguage(number)) {
            EXPECT_TRUE(name.empty()) << number;
            continue;
        }
        ASSERT_FALSE(name.empty()) << number;
        EXPECT_TRUE(seen.insert(name).second) << number << " shares its locale name";
        wchar_t english[LOCALE_NAME_MAX_LENGTH * 2] = {};
        if (GetLocaleInfoEx(name.c_str(), LOCALE_SENGLISHLANGUAGENAME, english, static_cast<int>(std::size(english))) ==
            0) {
            continue; // a locale this system lacks
        }
        ++known;
        // The system calls it by the table's name, or its identifier leads back to the number.
        EXPECT_TRUE(SameLanguageName(languages::LanguageName(number), english) ||
                    languages::LanguageFromWindowsId(LocaleNameToLCID(name.c_str(), 0)) == number)
            << languages::LocaleName(number) << " is " << english << ", not " << languages::LanguageName(number);
    }
    // Without this the test would pass on a system where every lookup failed and no name was
    // compared.
    EXPECT_GT(known, 0);
    // The interface languages' locales are known to the system.
    for (const wchar_t* shipped : {L"English", L"French", L"German", L"Russian", L"Spanish"}) {
        EXPECT_TRUE(IsValidLocaleName(languages::LocaleName(languages::LanguageFromName(shipped)))) << shipped;
    }
    // Numbers just outside the table at both ends must give an empty string, not a null pointer,
    // which STREQ would tell apart.
    EXPECT_STREQ(languages::LocaleName(-1), L"");
    EXPECT_STREQ(languages::LocaleName(languages::kLanguageCount), L"");
}

} // namespace
