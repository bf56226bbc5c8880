#include "cli/CommandLine.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "utils/TextConversion.h"

namespace cli {
namespace {

// Language names are plain ASCII, so ASCII folding is all the matching needs;
// other characters are compared as they are.
std::wstring Fold(std::wstring_view text) {
    std::wstring folded(text);
    for (wchar_t& c : folded) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return folded;
}

// Covers ASCII white space only; a no-break space, for example, counts as text and is not trimmed.
bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// Takes an optional minus and then digits only, so "+5", "5 " and "-" fail. `value` is written
// only on success.
bool ParseInteger(std::wstring_view text, int& value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == L'-';
    if (negative) {
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    long long number = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            return false;
        }
        number = number * 10 + (text[i] - L'0');
        // Testing after each digit keeps the sum far from overflowing, however long the text is.
        // 2147483648 is let through because it may still become INT_MIN; the check after the sign
        // rejects it when it is positive.
        if (number > static_cast<long long>(INT_MAX) + 1) {
            return false;
        }
    }
    number = negative ? -number : number;
    if (number > INT_MAX || number < INT_MIN) {
        return false;
    }
    value = static_cast<int>(number);
    return true;
}

// Edits (insertions, deletions, substitutions, swaps of neighbours) that turn a into b.
size_t EditDistance(const std::wstring& a, const std::wstring& b) {
    const size_t columns = b.size() + 1;
    // One row for each prefix of a and one column for each prefix of b, stored row by row. Cell
    // (i, j) holds the distance between the first i characters of a and the first j of b.
    std::vector<size_t> d((a.size() + 1) * columns);
    const auto at = [&](size_t i, size_t j) -> size_t& { return d[i * columns + j]; };
    // Against an empty prefix the distance is the other prefix's length: everything is deleted, or
    // in the next loop inserted.
    for (size_t i = 0; i <= a.size(); ++i) {
        at(i, 0) = i;
    }
    for (size_t j = 0; j <= b.size(); ++j) {
        at(0, j) = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of dropping a character of a, inserting one of b, or pairing the two,
            // which is free when they are equal.
            size_t best = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            // Two crossed neighbours count as one edit: "germna" against "german" gives 1, where
            // replacing both letters would give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                best = std::min(best, at(i - 2, j - 2) + 1);
            }
            at(i, j) = best;
        }
    }
    return at(a.size(), b.size());
}

std::wstring Quoted(std::wstring_view text) {
    return L"\"" + std::wstring(text) + L"\"";
}

std::wstring UnknownLanguageError(std::wstring_view argument, std::wstring_view option) {
    std::wstring error = L"Unknown language " + Quoted(argument) + L" for " + std::wstring(option) + L".";
    const std::vector<std::wstring> close = CloseLanguageNames(argument);
    if (close.empty()) {
        error += L" Name a language in English, such as \"Spanish\" or \"Chinese (Simplified)\", or give its number "
                 L"(linguarist-cli --help lists them).";
        return error;
    }
    error += L" Did you mean ";
    for (size_t i = 0; i < close.size(); ++i) {
        if (i > 0) {
            // The last name is joined with "or", the earlier ones with commas: "A", "B" or "C".
            error += i + 1 == close.size() ? L" or " : L", ";
        }
        error += Quoted(close[i]);
    }
    error += L"?";
    return error;
}

bool IsHelp(std::wstring_view argument) {
    return argument == L"--help" || argument == L"-h" || argument == L"/?";
}

bool ParseTranslate(const std::vector<std::wstring>& arguments, CommandLine& commandLine, std::wstring& error) {
    bool fromGiven = false;
    bool toGiven = false;
    bool optionsEnded = false;
    std::vector<std::wstring> words;

    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::wstring& argument = arguments[i];
        if (optionsEnded || argument.size() < 2 || argument.compare(0, 2, L"--") != 0) {
            if (!optionsEnded && IsHelp(argument)) {
                commandLine.command = CommandLine::Command::Help;
                return true;
            }
            words.push_back(argument);
            continue;
        }
        if (argument == L"--") {
            optionsEnded = true;
            continue;
        }
        if (argument == L"--help") {
            commandLine.command = CommandLine::Command::Help;
            return true;
        }
        if (argument == L"--all") {
            if (commandLine.all) {
                error = L"--all is given twice.";
                return false;
            }
            commandLine.all = true;
            continue;
        }

        // --name value, or --name=value
        std::wstring name = argument;
        std::wstring value;
        bool hasValue = false;
        const size_t equals = argument.find(L'=');
        if (equals != std::wstring::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            hasValue = true;
        }
        bool* given = nullptr;
        if (name == L"--from") {
            given = &fromGiven;
        } else if (name == L"--to") {
            given = &toGiven;
        } else if (name == L"--service") {
            given = &commandLine.serviceGiven;
        } else {
            error = L"Unknown option " + Quoted(name) + L".";
            return false;
        }
        if (*given) {
            error = name + L" is given twice.";
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                error = name + (name == L"--service" ? L" needs a service id." : L" needs a language.");
                return false;
            }
            value = arguments[++i];
        }
        *given = true;

        if (name == L"--service") {
            if (!ParseInteger(value, commandLine.serviceId)) {
                error = L"--service needs a service id (a whole number), not " + Quoted(value) +
                        L"; linguarist-cli services lists them.";
                return false;
            }
            continue;
        }
        const int language = LanguageFromArgument(value, true);
        if (language < 0) {
            error = UnknownLanguageError(value, name);
            return false;
        }
        (name == L"--from" ? commandLine.from : commandLine.to) = language;
    }

    if (!toGiven) {
        error = L"translate needs the target language: --to LANG.";
        return false;
    }
    if (commandLine.all && commandLine.serviceGiven) {
        error = L"--all asks every service; it does not go with --service.";
        return false;
    }
    commandLine.textGiven = !words.empty();
    std::wstring text;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            text += L' ';
        }
        text += words[i];
    }
    commandLine.text = TrimText(text);
    return true;
}

} // namespace

std::wstring EscapeLine(std::wstring_view text) {
    // The characters that would break a line's reading, and the letter written after the backslash for each.
    static constexpr std::wstring_view kEscaped = L"\\\t\n\r";
    static constexpr std::wstring_view kLetters = L"\\tnr";
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text) {
        const size_t found = kEscaped.find(c);
        if (found == std::wstring_view::npos) {
            escaped += c;
        } else {
            escaped += L'\\';
            escaped += kLetters[found];
        }
    }
    return escaped;
}

bool ParseCommandLine(const std::vector<std::wstring>& arguments, CommandLine& commandLine, std::wstring& error) {
    // Starting from a fresh object keeps values of an earlier parse, such as a set `serviceGiven`,
    // from leaking into this one.
    commandLine = CommandLine();
    error.clear();
    if (arguments.empty() || IsHelp(arguments[0]) || arguments[0] == L"help") {
        commandLine.command = CommandLine::Command::Help;
        return true;
    }
    const std::wstring& command = arguments[0];
    if (command == L"translate") {
        commandLine.command = CommandLine::Command::Translate;
        return ParseTranslate(arguments, commandLine, error);
    }
    if (command == L"services") {
        commandLine.command = CommandLine::Command::Services;
        if (arguments.size() > 1) {
            if (IsHelp(arguments[1])) {
                commandLine.command = CommandLine::Command::Help;
                return true;
            }
            error = L"services takes no arguments.";
            return false;
        }
        return true;
    }
    error = L"Unknown command " + Quoted(command) + L". The commands are translate and services.";
    return false;
}

int LanguageFromArgument(std::wstring_view argument, bool allowAuto) {
    const std::wstring folded = Fold(TrimText(argument));
    if (folded.empty()) {
        return -1;
    }
    // The number check and the name loop share this lower bound, so both follow `allowAuto` in the
    // same way.
    const int first = allowAuto ? languages::kLanguageAuto : languages::kLanguageFirstReal;
    int number = 0;
    if (ParseInteger(folded, number)) {
        // A whole number is settled here: one out of range gives -1 and is not tried as a name.
        return number >= first && number <= languages::kLanguageLastReal ? number : -1;
    }
    if (allowAuto && folded == L"auto") {
        return languages::kLanguageAuto;
    }
    for (int language = first; language <= languages::kLanguageLastReal; ++language) {
        // The whole name must match, apart from letter case; partial and misspelt names are left
        // to CloseLanguageNames.
        if (folded == Fold(languages::LanguageName(language))) {
            return language;
        }
    }
    return -1;
}

std::vector<std::wstring> CloseLanguageNames(std::wstring_view argument, size_t limit) {
    const std::wstring folded = Fold(TrimText(argument));
    std::vector<std::pair<size_t, int>> found; // (distance, language)
    if (!folded.empty()) {
        for (int language = languages::kLanguageFirstReal; language <= languages::kLanguageLastReal; ++language) {
            const std::wstring name = Fold(languages::LanguageName(language));
            // A piece of a name counts as distance 0 and sorts first, so "chin" leads to "Chinese
            // (Simplified)". Pieces under three characters would fit too many names and go through
            // the distance test instead.
            if (folded.size() >= 3 && name.find(folded) != std::wstring::npos) {
                found.emplace_back(0, language);
                continue;
            }
            // A third of the name's length may differ, but at least 1 and at most 3 edits: "Thai"
            // allows 1, "Spanish" 2, and nine characters or more allow 3.
            const size_t allowed = std::max<size_t>(1, std::min<size_t>(3, name.size() / 3));
            const size_t distance = EditDistance(folded, name);
            if (distance <= allowed) {
                found.emplace_back(distance, language);
            }
        }
    }
    // Being stable, the sort keeps names at the same distance in the order of their language
    // numbers. The limit is applied afterwards, so it drops the most distant ones.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::wstring> names;
    for (size_t i = 0; i < found.size() && i < limit; ++i) {
        names.emplace_back(languages::LanguageName(found[i].second));
    }
    return names;
}

std::wstring TextFromInput(const std::string& bytes) {
    std::string_view input(bytes);
    // These bytes are the UTF-8 byte order mark. Left in, it would become a first character that
    // TrimText does not remove.
    if (input.size() >= 3 && input.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        input.remove_prefix(3);
    }
    std::wstring text;
    // A failed conversion gives the same empty text as blank input, so the caller cannot tell the
    // two apart from the result.
    if (!utils::Utf8ToWide(input.data(), input.size(), text)) {
        return {};
    }
    // A zero character would end the text wherever it goes next.
    std::replace(text.begin(), text.end(), L'\0', L'\uFFFD');
    if (text.size() > CommandLine::kMaxTextLength) {
        size_t length = CommandLine::kMaxTextLength;
        // A pair cut in half would leave a lone high surrogate at the end.
        if (text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
            --length;
        }
        text.resize(length);
    }
    // Trimming follows the cut, so outer white space counts towards the limit and a blank left at
    // the cut is removed too.
    return TrimText(text);
}

std::wstring TrimText(std::wstring_view text) {
    size_t begin = 0;
    size_t end = text.size();
    // For blank text this loop runs up to `end`, the next one does nothing, and the result is
    // empty.
    while (begin < end && IsSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    return std::wstring(text.substr(begin, end - begin));
}

} // namespace cli
