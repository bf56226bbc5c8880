#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace services {

// A `translation` that starts with this marker is a message for the user, not a translation.
inline constexpr std::wstring_view kInfoMarker = L"<Info> ";

// Whether `text` is such a message; the marker is taken off it, for showing.
inline bool TakeInfoMarker(std::wstring& text) {
    if (!std::wstring_view(text).starts_with(kInfoMarker)) {
        return false;
    }
    text.erase(0, kInfoMarker.size());
    return true;
}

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
    // The service of serviceId answered in place of the current one, which could not be reached; the
    // windows name it and do not make it current. The history does not keep it.
    bool fallback = false;
};

} // namespace services
