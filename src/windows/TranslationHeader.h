#pragma once
#include <string>

#include "services/TranslateData.h"

namespace windows {

// The two shown language names in the locale's header form ("English to Spanish", "Englisch nach
// Spanisch").
[[nodiscard]] std::wstring LanguagePairHeader(int from, int to);

// The header over a translation: its two language names ("English to
// Spanish"), and the name of the service that made it when that one answered
// in place of the current service ("English to Spanish (Apertium)").
[[nodiscard]] std::wstring TranslationHeader(const services::TranslateData& record);

// The header over a translation of the text read in a picture ("From a picture: English to Spanish").
[[nodiscard]] std::wstring PictureHeader(const services::TranslateData& record);

// The note over a text read from a picture when the recognizer lacked a pack: the language it could not read
// (when it names one of those asked) and what to install; empty when nothing was missing.
[[nodiscard]] std::wstring MissingPackNote(const std::wstring& missing, int unread);

} // namespace windows
