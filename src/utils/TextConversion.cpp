/*
 * Converts between UTF-16 and byte encodings, and adds a BSTR copy and a path check. Each
 * conversion clears its output, measures with one API call, sizes the string and converts with a
 * second call. If the second count differs from the first, the output is cleared again and the
 * result is false.
 */
#include "utils/TextConversion.h"

#include <climits>

namespace utils {

bool Utf8ToWide(const char* bytes, size_t length, std::wstring& text) {
    text.clear();
    // The API treats a zero length as an error, so empty input has to be answered before the call.
    if (length == 0) {
        return true;
    }
    if (bytes == nullptr || length > INT_MAX) {
        return false;
    }
    const int size = static_cast<int>(length);
    const int count = MultiByteToWideChar(CP_UTF8, 0, bytes, size, nullptr, 0);
    if (count <= 0) {
        return false;
    }
    text.resize(static_cast<size_t>(count));
    if (MultiByteToWideChar(CP_UTF8, 0, bytes, size, text.data(), count) != count) {
        text.clear();
        return false;
    }
    return true;
}

bool WideToCodePage(std::wstring_view text, UINT codePage, std::string& bytes) {
    bytes.clear();
    if (text.empty()) {
        return true;
    }
    // A UTF-16 unit takes at most three bytes in UTF-8, so this limit keeps the byte count within
    // an int.
    if (text.size() > INT_MAX / 4) {
        return false;
    }
    const int size = static_cast<int>(text.size());
    const int count = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (count <= 0) {
        return false;
    }
    bytes.resize(static_cast<size_t>(count));
    if (WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(), count, nullptr, nullptr) != count) {
        bytes.clear();
        return false;
    }
    return true;
}

bool AnsiToWide(const char* bytes, std::wstring& text) {
    text.clear();
    if (bytes == nullptr || *bytes == '\0') {
        return true;
    }
    const int count = MultiByteToWideChar(CP_ACP, 0, bytes, -1, nullptr, 0);
    // The length of -1 makes the count include the terminating zero, so 1 would mean no text from
    // input that is not empty.
    if (count <= 1) {
        return false;
    }
    text.resize(static_cast<size_t>(count));
    if (MultiByteToWideChar(CP_ACP, 0, bytes, -1, text.data(), count) != count) {
        text.clear();
        return false;
    }
    text.resize(static_cast<size_t>(count - 1)); // drop the terminating zero
    return true;
}

std::wstring FromBstr(BSTR text) {
    // Taking the stored length keeps zeros inside the string.
    return text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

} // namespace utils
