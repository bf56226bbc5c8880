#include "utils/TextFormat.h"

#include <windows.h>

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
        text[7 - i] = kDigits[(value >> (4 * i)) & 0xF];
    }
    return text;
}

} // namespace utils
