#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace services {

// A `translation` that starts with this marker is a message for the user, not a translation.
inline constexpr std::wstring_view kInfoMarker = L"<Info> ";

// The translation record passed between tasks, services, windows and the history.
struct TranslateData {
    int serviceId = 0;
    std::wstring text;
    int sourceLang = 0;
    std::wstring translation;
    int translationLang = 0;
    std::wstring romanization;
    // Local wall-clock time of the request as a FILETIME count (no time-zone conversion).
    uint64_t time = 0;
};

} // namespace services
