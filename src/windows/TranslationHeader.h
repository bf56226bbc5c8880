#pragma once
#include <string>

#include "services/TranslateData.h"

namespace windows {

// The header over a translation: its two language names ("English to
// Spanish"), and the name of the service that made it when that one answered
// in place of the current service ("English to Spanish (Apertium)").
[[nodiscard]] std::wstring TranslationHeader(const services::TranslateData& record);

} // namespace windows
