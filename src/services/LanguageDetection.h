#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace services {

// Whether more than half (rounded down) of the letters among the first 512
// characters are Cyrillic (U+0410 to U+044F). Digits and the characters
// " %()+,-._" are not letters; every other character is.
[[nodiscard]] bool IsMostlyCyrillic(std::wstring_view text);

// A text of at most this many words (runs of characters between white space)
// is short: a word or two the user picked, whose language a detector can only
// guess among the languages that know those words.
inline constexpr std::size_t kShortTextWords = 3;
// How many of a detection's best-ranked languages a short text's pair language may come from.
inline constexpr std::size_t kPairCandidates = 4;

// The language of a text from a detection's candidates (`ranked`, best first):
// for a short text the first language of the automatic pair (`first`,
// `second`) among the first kPairCandidates, otherwise the best; 0 when there
// is no candidate.
[[nodiscard]] int ChooseDetectedLanguage(std::wstring_view text, const std::vector<int>& ranked, int first, int second);

} // namespace services
