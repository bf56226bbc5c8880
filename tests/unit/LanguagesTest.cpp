/*
 * Checks the mapping from Windows language ids to the program's language numbers, and the choice
 * of a language pair from the system language and the installed keyboard layouts. The first two
 * parts run fixed tables through functions that take all input as arguments; the last asks for the
 * pair of the machine running the test.
 */
#include <gtest/gtest.h>

#include "languages/SystemLanguages.h"

#include <cstdint>
#include <vector>

namespace {

// Just the low 16 bits count: 0x04190409 gives 17 and 0x04090419 gives 46. Ids with the same
// primary language can still differ, as 0x0804 gives 11 and 0x0404 gives 12.
TEST(SystemLanguages, FromWindowsId) {
    const struct {
        uint32_t id;
        int language;
    } cases[] = {
        {0x0409, 17},     {0x0809, 17},     {0x0C09, 17},     {0x0000, 17}, {0x0436, 2},  {0x041C, 4},
        {0x0401, 5},      {0x3C01, 5},      {0x4001, 5},      {0x042B, 6},  {0x0804, 11}, {0x1404, 11},
        {0x0404, 12},     {0x041A, 13},     {0x0813, 16},     {0x0425, 18}, {0x0464, 20}, {0x040C, 21},
        {0x380C, 21},     {0x200C, 17},     {0x1407, 23},     {0x0411, 33}, {0x0437, 34}, {0x0814, 41},
        {0x0816, 44},     {0x0419, 46},     {0x0819, 46},     {0x081A, 47}, {0x0C1A, 47}, {0x040A, 50},
        {0x500A, 50},     {0x0C0A, 17},     {0x081D, 52},     {0x0420, 56}, {0x043D, 59}, {0x00010419, 46},
        {0xFFFF0407, 23}, {0x04090419, 46}, {0x04190409, 17},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(languages::LanguageFromWindowsId(c.id), c.language) << std::hex << "id 0x" << c.id;
    }
}

// Repeated layouts count once: {46, 23, 46} gives the same pair as {46, 23}. With two distinct
// layouts, the system language leads if it is among them; otherwise their order stands.
TEST(SystemLanguages, PairDecision) {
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
        // -1 is no language number, so an output left unwritten fails the comparison.
        int first = -1;
        int second = -1;
        languages::ChooseLanguagePair(c.system, c.layouts, first, second);
        EXPECT_EQ(first, c.first) << "system " << c.system << ", " << c.layouts.size() << " layouts";
        EXPECT_EQ(second, c.second) << "system " << c.system << ", " << c.layouts.size() << " layouts";
    }

    // This result depends on the machine, so the test can require only two different numbers from
    // 2 to 59.
    int first = 0;
    int second = 0;
    languages::DefaultLanguagePair(first, second);
    EXPECT_TRUE(first >= 2 && first <= 59) << first;
    EXPECT_TRUE(second >= 2 && second <= 59) << second;
    EXPECT_NE(first, second);
}

} // namespace
