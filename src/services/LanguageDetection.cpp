#include "services/LanguageDetection.h"

#include <algorithm>
#include <cstddef>
#include <cwctype>

namespace services {
namespace {

constexpr std::size_t kCharactersLooked = 512;

bool IsSkipped(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return true;
    }
    switch (c) {
    case L' ':
    case L'%':
    case L'(':
    case L')':
    case L'+':
    case L',':
    case L'-':
    case L'.':
    case L'_':
        return true;
    default:
        return false;
    }
}

// Whether the text has at most `limit` words; stops counting past it.
bool HasAtMostWords(std::wstring_view text, std::size_t limit) {
    std::size_t words = 0;
    bool inWord = false;
    for (wchar_t c : text) {
        const bool space = std::iswspace(static_cast<wint_t>(c)) != 0 || c == 0x00A0 || c == 0x3000;
        if (!space && !inWord && ++words > limit) {
            return false;
        }
        inWord = !space;
    }
    return true;
}

} // namespace

bool IsMostlyCyrillic(std::wstring_view text) {
    const std::wstring_view looked = text.substr(0, std::min(text.size(), kCharactersLooked));
    std::size_t letters = 0;
    std::size_t cyrillic = 0;
    for (wchar_t c : looked) {
        if (IsSkipped(c)) {
            continue;
        }
        ++letters;
        // Ё (U+0401) and ё (U+0451) fall outside this range, so they count as letters but not as
        // Cyrillic.
        if (c >= 0x0410 && c <= 0x044F) {
            ++cyrillic;
        }
    }
    // With 4 letters, 2 Cyrillic fail (2 > 2) and 3 pass; a text without letters gives false.
    return letters > 0 && cyrillic > letters / 2;
}

int ChooseDetectedLanguage(std::wstring_view text, const std::vector<int>& ranked, int first, int second) {
    if (ranked.empty()) {
        return 0;
    }
    if (HasAtMostWords(text, kShortTextWords)) {
        const auto end = ranked.begin() + static_cast<std::ptrdiff_t>(std::min(ranked.size(), kPairCandidates));
        const auto found = std::find_if(
            ranked.begin(), end, [first, second](int language) { return language == first || language == second; });
        if (found != end) {
            return *found;
        }
    }
    return ranked.front();
}

} // namespace services
