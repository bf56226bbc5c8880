/*
 * Feeds in-memory argument lists, names and UTF-8 bytes straight to the cli functions and compares
 * what comes back. Most tests walk a table of cases, and each failure message names the case by
 * its input or its output. Command lines go through the local Parse helper, which gathers the
 * result, the parsed values and the error text in one object. Language lookup, name suggestions,
 * line escaping and input decoding are called directly, so a fault there shows apart from parsing.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "support/ServiceFixtures.h"

using cli::CommandLine;
using cli::ParseCommandLine;

namespace {

using Command = CommandLine::Command;

// Begins as a failure with default values and no error text, so whatever a test sees beyond that
// was written by the parser.
struct Parsed {
    bool ok = false;
    CommandLine commandLine;
    std::wstring error;
};

// Builds a fresh Parsed for each call, so no case can inherit an option or an error from the one
// before it.
Parsed Parse(std::vector<std::wstring> arguments) {
    Parsed parsed;
    parsed.ok = ParseCommandLine(arguments, parsed.commandLine, parsed.error);
    return parsed;
}

TEST(CliArgumentsTest, AcceptedCommandLines) {
    const struct {
        std::vector<std::wstring> arguments;
        Command command;
        // Language ids: 1 is automatic detection, 17 English, 23 German and 50 Spanish. Rows for
        // Help and Services hold fillers here, which are not compared.
        int from;
        int to;
        // Kept apart from the id because the number alone cannot say whether an option was given:
        // even the negative id -7 is accepted.
        bool serviceGiven;
        int serviceId;
        // Tells no words at all from one empty word: both leave the text empty, but only the first
        // means standard input.
        bool textGiven;
        std::wstring text;
    } cases[] = {
        {{}, Command::Help, 1, 1, false, 0, false, L""},
        {{L"--help"}, Command::Help, 1, 1, false, 0, false, L""},
        {{L"translate", L"--to", L"Spanish", L"--help"}, Command::Help, 1, 1, false, 0, false, L""},
        {{L"services"}, Command::Services, 1, 1, false, 0, false, L""},
        // Words are joined by single spaces; the source defaults to automatic detection.
        {{L"translate", L"--to", L"spanish", L"The", L"cat"}, Command::Translate, 1, 50, false, 0, true, L"The cat"},
        {{L"translate", L"--from", L"English", L"--to", L"Spanish", L"--service", L"5", L"  Hi there \n"},
         Command::Translate,
         17,
         50,
         true,
         5,
         true,
         L"Hi there"},
        // --name=value, numbers for languages, words before and between options.
        {{L"translate", L"hello", L"--to=23", L"--from=Auto-Detect", L"world", L"--service=-7"},
         Command::Translate,
         1,
         23,
         true,
         -7,
         true,
         L"hello world"},
        // After "--" options are text; text that merely starts with one dash is text.
        {{L"translate", L"--to", L"auto", L"--", L"--from", L"-5"},
         Command::Translate,
         1,
         1,
         false,
         0,
         true,
         L"--from -5"},
        {{L"translate", L"-5", L"degrees", L"--to", L"German"},
         Command::Translate,
         1,
         23,
         false,
         0,
         true,
         L"-5 degrees"},
        // No words: the text is to be read from standard input.
        {{L"translate", L"--to", L"Chinese (Traditional)"}, Command::Translate, 1, 12, false, 0, false, L""},
        // An empty word is still text given (the service then says there is nothing to translate).
        {{L"translate", L"--to", L"French", L""}, Command::Translate, 1, 21, false, 0, true, L""},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.arguments);
        const std::wstring label = c.arguments.empty() ? L"(none)" : c.arguments.back();
        // Ends the whole test at the first refused case, since the values compared below mean
        // nothing after a failed parse.
        ASSERT_TRUE(parsed.ok) << testing_support::ToUtf8(label) << ": " << testing_support::ToUtf8(parsed.error);
        EXPECT_EQ(parsed.commandLine.command, c.command) << testing_support::ToUtf8(label);
        // In the third case --help wins although --to Spanish came first. Its row still says 1 for
        // the target, so going on to the comparisons would test a filler.
        if (c.command != Command::Translate) {
            continue;
        }
        EXPECT_EQ(parsed.commandLine.from, c.from) << testing_support::ToUtf8(label);
        EXPECT_EQ(parsed.commandLine.to, c.to) << testing_support::ToUtf8(label);
        EXPECT_EQ(parsed.commandLine.serviceGiven, c.serviceGiven) << testing_support::ToUtf8(label);
        EXPECT_EQ(parsed.commandLine.serviceId, c.serviceId) << testing_support::ToUtf8(label);
        EXPECT_EQ(parsed.commandLine.textGiven, c.textGiven) << testing_support::ToUtf8(label);
        EXPECT_EQ(parsed.commandLine.text, c.text) << testing_support::ToUtf8(label);
    }
}

TEST(CliArgumentsTest, UsageErrorsSayWhatIsWrong) {
    const struct {
        // Must not be empty in this table: the failure message below takes the last argument
        // without a check.
        std::vector<std::wstring> arguments;
        // A fragment is enough, so the rest of the wording may change freely. The id 99999999999
        // is above 2147483647, the largest 32-bit int, and must be refused rather than wrapped to
        // some other id.
        std::wstring errorPart;
    } cases[] = {
        {{L"transalte"}, L"Unknown command \"transalte\""},
        {{L"services", L"extra"}, L"services takes no arguments"},
        {{L"translate", L"hello"}, L"--to LANG"},
        {{L"translate", L"--to"}, L"--to needs a language"},
        {{L"translate", L"--to", L"Spanish", L"--from"}, L"--from needs a language"},
        {{L"translate", L"--to", L"Spanish", L"--service"}, L"--service needs a service id"},
        {{L"translate", L"--to", L"Spanish", L"--service", L"five"}, L"not \"five\""},
        {{L"translate", L"--to", L"Spanish", L"--service", L"99999999999"}, L"--service needs"},
        {{L"translate", L"--to", L"Spanish", L"--to", L"French"}, L"--to is given twice"},
        {{L"translate", L"--to", L"Spanish", L"--verbose"}, L"Unknown option \"--verbose\""},
        {{L"translate", L"--to", L"Spansih"}, L"Unknown language \"Spansih\" for --to. Did you mean \"Spanish\"?"},
        {{L"translate", L"--to", L"Spanish", L"--from", L"chinese"},
         L"Did you mean \"Chinese (Simplified)\" or \"Chinese (Traditional)\"?"},
        {{L"translate", L"--to", L"Klingon"}, L"Unknown language \"Klingon\" for --to. Name a language in English"},
        {{L"translate", L"--to", L"0"}, L"Unknown language \"0\""},
        {{L"translate", L"--to", L"Spanish", L"--from", L"Unknown"}, L"Unknown language \"Unknown\""},
        {{L"translate", L"--all", L"--to", L"Spanish", L"--service", L"5"}, L"does not go with --service"},
        {{L"translate", L"--service=5", L"--to", L"Spanish", L"--all"}, L"does not go with --service"},
        {{L"translate", L"--all", L"--to", L"Spanish", L"--all"}, L"--all is given twice"},
    };
    for (const auto& c : cases) {
        const Parsed parsed = Parse(c.arguments);
        // Unlike the accepted cases, a failure here lets the loop go on, so one run reports every
        // wrong message.
        EXPECT_FALSE(parsed.ok) << testing_support::ToUtf8(c.arguments.back());
        EXPECT_NE(parsed.error.find(c.errorPart), std::wstring::npos)
            << testing_support::ToUtf8(parsed.error) << " lacks " << testing_support::ToUtf8(c.errorPart);
    }
}

TEST(CliArgumentsTest, AllAsksEveryServiceAndItsLinesReadBackUnambiguously) {
    const Parsed parsed = Parse({L"translate", L"hello", L"--all", L"--to", L"Spanish"});
    ASSERT_TRUE(parsed.ok) << testing_support::ToUtf8(parsed.error);
    EXPECT_TRUE(parsed.commandLine.all);
    // --all and --service exclude each other in either order, so asking every service must leave
    // this unset.
    EXPECT_FALSE(parsed.commandLine.serviceGiven);
    EXPECT_EQ(parsed.commandLine.text, L"hello");
    EXPECT_FALSE(Parse({L"translate", L"--to", L"Spanish", L"hello"}).commandLine.all);

    // A backslash before an n must not read back as a line break.
    const struct {
        std::wstring text;
        // Backslashes are doubled as well as control characters replaced. The text of a, a line
        // break, a backslash and n (4 characters) becomes a\n\\n (6 characters); without the
        // doubling both halves would read \n.
        std::wstring line;
    } cases[] = {
        {L"plain words", L"plain words"}, {L"a\tb", L"a\\tb"},
        {L"a\n\\n", L"a\\n\\\\n"},        {L"one\r\ntwo", L"one\\r\\ntwo"},
        {L"C:\\dir\\", L"C:\\\\dir\\\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::EscapeLine(c.text), c.line) << testing_support::ToUtf8(c.text);
    }
}

TEST(CliLanguagesTest, NamesInAnyCaseAndNumbers) {
    const struct {
        std::wstring argument;
        // Decides whether id 1 is accepted, by name or by number; other languages are unaffected.
        bool allowAuto;
        // -1 means no match. Numbers 2 and 59 pass while 0, 60 and -17 fail, and a partial name
        // such as "Chinese" is refused rather than guessed.
        int language;
    } cases[] = {
        {L"english", false, 17},
        {L"ENGLISH", false, 17},
        {L" Spanish ", false, 50},
        {L"chinese (simplified)", false, 11},
        {L"Chinese (Traditional)", false, 12},
        {L"haitian creole", false, 25},
        {L"Yiddish", false, 59},
        {L"2", false, 2},
        {L"59", false, 59},
        {L"Auto-Detect", true, 1},
        {L"auto", true, 1},
        {L"1", true, 1},
        {L"Auto-Detect", false, -1},
        {L"1", false, -1},
        {L"0", true, -1},
        {L"60", true, -1},
        {L"-17", true, -1},
        {L"Unknown", true, -1},
        {L"Englis", false, -1},
        {L"Chinese", false, -1},
        {L"", true, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::LanguageFromArgument(c.argument, c.allowAuto), c.language)
            << testing_support::ToUtf8(c.argument) << (c.allowAuto ? " (auto allowed)" : "");
    }
}

TEST(CliLanguagesTest, CloseNamesForMisspeltOrPartialNames) {
    EXPECT_EQ(cli::CloseLanguageNames(L"Spansih"), std::vector<std::wstring>{L"Spanish"});
    EXPECT_EQ(cli::CloseLanguageNames(L"portugese"), std::vector<std::wstring>{L"Portuguese"});
    // The extra parentheses keep the comma inside the braces from splitting the macro's argument.
    EXPECT_EQ(cli::CloseLanguageNames(L"CHINESE"),
              (std::vector<std::wstring>{L"Chinese (Simplified)", L"Chinese (Traditional)"}));
    // A part of a name comes before a near spelling.
    const std::vector<std::wstring> swe = cli::CloseLanguageNames(L"swed");
    // front() on an empty vector is undefined, so the test has to stop here if nothing was found.
    ASSERT_FALSE(swe.empty());
    EXPECT_EQ(swe.front(), L"Swedish");
    EXPECT_TRUE(cli::CloseLanguageNames(L"Klingon").empty());
    // An empty string is part of every name, so a bare substring search would suggest them all.
    EXPECT_TRUE(cli::CloseLanguageNames(L"").empty());
    // "an" occurs in both Spanish and German, yet nothing is suggested: being part of a name is
    // not enough by itself.
    EXPECT_EQ(cli::CloseLanguageNames(L"an", 5).size(), 0u);
}

// The input literal is split after \xB1 because a hex escape takes in every hex digit that
// follows, and the "a" of "and" is one.
TEST(CliInputTest, Utf8InputIsExactTrimmedAndCapped) {
    // "  Está ñandú 😀\r\n" with a byte-order mark.
    const std::string input = "\xEF\xBB\xBF  Est\xC3\xA1 \xC3\xB1"
                              "and\xC3\xBA \xF0\x9F\x98\x80\r\n";
    // The four-byte emoji becomes two wchar_t units, a surrogate pair, which matters for the cap
    // below.
    EXPECT_EQ(cli::TextFromInput(input), L"Est\u00E1 \u00F1and\u00FA \xD83D\xDE00");
    EXPECT_EQ(cli::TextFromInput(""), L"");
    EXPECT_EQ(cli::TextFromInput("\xEF\xBB\xBF"), L"");
    EXPECT_EQ(cli::TextFromInput(" \t\r\n"), L"");
    // The explicit length 7 carries the zero byte into the string; without it the text would end
    // at "one".
    EXPECT_EQ(cli::TextFromInput(std::string("one\0two", 7)), L"one\uFFFDtwo");

    const size_t cap = CommandLine::kMaxTextLength;
    const std::string longInput(cap + 10, 'a');
    // Input over the cap is cut to its first part, not refused.
    EXPECT_EQ(cli::TextFromInput(longInput), std::wstring(cap, L'a'));

    // An emoji that would straddle the cap is left out whole, not cut in half.
    std::string straddling(cap - 1, 'b');
    // With cap - 1 letters before it, the two-unit emoji would end at cap + 1. The one unit left
    // free stays unused: "tail" must not move up into it.
    straddling += "\xF0\x9F\x98\x80tail";
    const std::wstring text = cli::TextFromInput(straddling);
    EXPECT_EQ(text, std::wstring(cap - 1, L'b'));
}

} // namespace
