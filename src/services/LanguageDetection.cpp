/*
 * Judges a text by one pass over a bounded prefix, comparing two counters.
 */
#include "services/LanguageDetection.h"

#include <algorithm>
#include <cstddef>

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

} // namespace services
