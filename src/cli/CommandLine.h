#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "languages/Languages.h"

namespace cli {

// What the command-line companion (linguarist-cli) is asked to do, parsed from
// its arguments. It lives apart from the program's entry point, so that the
// rules can be tested on their own.
struct CommandLine {
    enum class Command {
        Help,      // --help, -h, or the word "help"
        Translate, // translate --from LANG --to LANG [--service ID | --all] [TEXT...]
        Services,  // services
    };

    // Text read from standard input is capped like every text field of the program.
    static constexpr size_t kMaxTextLength = 1024000;

    Command command = Command::Help;
    int from = languages::kLanguageAuto;
    // Automatic (1) means the first/second language pair of the settings.
    int to = languages::kLanguageAuto;
    bool serviceGiven = false;
    int serviceId = 0;
    // Every enabled service that takes the languages, side by side.
    bool all = false;
    // The TEXT words joined by single spaces; when none were given the text
    // comes from standard input.
    bool textGiven = false;
    std::wstring text;
};

// Parses the arguments that follow the program name. False for a usage error,
// with `error` saying what is wrong in one or two sentences.
[[nodiscard]] bool ParseCommandLine(const std::vector<std::wstring>& arguments, CommandLine& commandLine,
                                    std::wstring& error);

// A language given by its English name in any case ("english", "Chinese
// (Simplified)"), by its number, or, when `allowAuto`, as "Auto-Detect" or
// "auto" (1). -1 when it names no language.
[[nodiscard]] int LanguageFromArgument(std::wstring_view argument, bool allowAuto);

// Real language names that look like a misspelt or partial `argument`, the
// closest first, at most `limit` of them.
[[nodiscard]] std::vector<std::wstring> CloseLanguageNames(std::wstring_view argument, size_t limit = 5);

// The text to translate from the bytes of standard input: UTF-8 with or
// without a byte-order mark, capped at kMaxTextLength characters (never in the
// middle of a surrogate pair), surrounding white space removed, each zero
// character replaced by U+FFFD.
[[nodiscard]] std::wstring TextFromInput(const std::string& bytes);

// A translation on one line of `translate --all`: a backslash written as two
// (\\), a tab as \t, a line break as \n and a carriage return as \r, so that
// every tab and line break of the output is the output's own and the text
// can be read back unambiguously.
[[nodiscard]] std::wstring EscapeLine(std::wstring_view text);

// Surrounding spaces, tabs and line breaks removed.
[[nodiscard]] std::wstring TrimText(std::wstring_view text);

} // namespace cli
