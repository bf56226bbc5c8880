#include "utils/TextFormat.h"

#include <windows.h>

#include <iterator>

#include "utils/UniqueHandle.h"

namespace utils {

std::wstring SystemMessage(unsigned long code) {
    wchar_t* message = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    const UniqueLocalMemory owner(message);
    std::wstring text = length > 0 && message != nullptr ? std::wstring(message, length) : std::wstring();
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.pop_back();
    }
    return text;
}

std::wstring FillPlaceholders(std::wstring_view pattern, std::initializer_list<std::wstring_view> arguments) {
    std::wstring text;
    text.reserve(pattern.size());
    auto next = arguments.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (c != L'%' || i + 1 == pattern.size()) {
            text.push_back(c);
            continue;
        }
        const wchar_t kind = pattern[i + 1];
        if (kind == L'%') {
            text.push_back(L'%');
            ++i;
        } else if ((kind == L's' || kind == L'u' || kind == L'd') && next != arguments.end()) {
            // The argument goes straight to the output and is not scanned, so a %s inside it stays
            // as text.
            text.append(*next++);
            ++i;
        } else {
            text.push_back(c); // the following character is copied on its own turn
        }
    }
    return text;
}

std::wstring FillNumbered(std::wstring_view pattern, std::initializer_list<std::wstring_view> arguments) {
    std::wstring text;
    text.reserve(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        const wchar_t next = i + 1 < pattern.size() ? pattern[i + 1] : L'\0';
        if (c == L'%' && next == L'%') {
            text.push_back(L'%');
            ++i;
        } else if (c == L'%' && next >= L'1' && next <= L'9' && static_cast<size_t>(next - L'1') < arguments.size()) {
            text.append(arguments.begin()[next - L'1']);
            ++i;
        } else {
            text.push_back(c);
        }
    }
    return text;
}

std::wstring HexCode(unsigned long value) {
    constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text(8, L'0');
    for (size_t i = 0; i < 8; ++i) {
        // Digits are filled from the right, lowest four bits first: 0x1F puts F at index 7 and 1
        // at index 6.
        text[7 - i] = kDigits[(value >> (4 * i)) & 0xF];
    }
    return text;
}

namespace {

// The primary language subtag of a locale name: "de" of "de-DE", "sr" of "sr-Latn-RS".
std::wstring_view LanguageSubtag(std::wstring_view localeName) {
    return localeName.substr(0, localeName.find(L'-'));
}

} // namespace

std::wstring ShortDateTime(uint64_t fileTime, const std::wstring& localeName) {
    const FILETIME count{static_cast<DWORD>(fileTime & 0xFFFFFFFFu), static_cast<DWORD>(fileTime >> 32)};
    SYSTEMTIME calendar{};
    if (!FileTimeToSystemTime(&count, &calendar)) {
        return {};
    }
    const wchar_t* name =
        !localeName.empty() && IsValidLocaleName(localeName.c_str()) ? localeName.c_str() : LOCALE_NAME_USER_DEFAULT;
    wchar_t date[80] = {};
    if (GetDateFormatEx(name, DATE_SHORTDATE, &calendar, nullptr, date, static_cast<int>(std::size(date)), nullptr) ==
        0) {
        return {};
    }
    // The locale's own short time picture ("HH:mm", "h:mm tt"); the long one without its
    // seconds where the system has none.
    wchar_t picture[80] = {};
    const bool hasPicture = GetLocaleInfoEx(name, LOCALE_SSHORTTIME, picture, static_cast<int>(std::size(picture))) > 0;
    wchar_t time[80] = {};
    if (GetTimeFormatEx(name, hasPicture ? 0 : TIME_NOSECONDS, &calendar, hasPicture ? picture : nullptr, time,
                        static_cast<int>(std::size(time))) == 0) {
        return date;
    }
    return std::wstring(date) + L" " + time;
}

std::wstring LocaleOfLanguage(std::wstring_view languageLocale, std::wstring_view userLocale) {
    const std::wstring_view language = LanguageSubtag(languageLocale);
    return std::wstring(!language.empty() && LanguageSubtag(userLocale) == language ? userLocale : languageLocale);
}

} // namespace utils
