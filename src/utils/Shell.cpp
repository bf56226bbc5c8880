#include "utils/Shell.h"

#include <windows.h>
#include <shellapi.h>

#include <cwctype>

namespace utils {
namespace {

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::towlower(text[i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// A valid address never holds these unencoded; a quotation mark could also end the
// quoted argument of the handler's command line.
bool IsForbiddenCharacter(wchar_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch == L' ' || ch == L'"';
}

} // namespace

bool IsOpenableUrl(std::wstring_view url) {
    for (wchar_t ch : url) {
        if (IsForbiddenCharacter(ch)) {
            return false;
        }
    }
    for (std::wstring_view scheme : {std::wstring_view(L"http://"), std::wstring_view(L"https://")}) {
        if (StartsWithNoCase(url, scheme)) {
            const std::wstring_view rest = url.substr(scheme.size());
            return !rest.empty() && rest.front() != L'/' && rest.front() != L'\\';
        }
    }
    if (StartsWithNoCase(url, L"mailto:")) {
        return url.size() > 7;
    }
    return false;
}

bool OpenUrl(const std::wstring& url) {
    if (!IsOpenableUrl(url)) {
        return false;
    }
    // The address is the file argument of "open": no command line is built from it.
    const HINSTANCE result = ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

} // namespace utils
