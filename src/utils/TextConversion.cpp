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

bool PercentEncode(std::wstring_view text, std::string_view keep, std::wstring& encoded) {
    encoded.clear();
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned int c = text[i];
        unsigned int code = c;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((c - 0xD800) << 10) + (static_cast<unsigned int>(text[++i]) - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
        if (code < 0x80) {
            bytes += static_cast<char>(code);
        } else if (code < 0x800) {
            bytes += static_cast<char>(0xC0 | (code >> 6));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            bytes += static_cast<char>(0xE0 | (code >> 12));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (code >> 18));
            bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            (c < 0x80 && keep.find(static_cast<char>(c)) != std::string_view::npos)) {
            encoded += static_cast<wchar_t>(c);
        } else {
            encoded += L'%';
            encoded += static_cast<wchar_t>(kHex[c >> 4]);
            encoded += static_cast<wchar_t>(kHex[c & 0x0F]);
        }
    }
    return true;
}

} // namespace utils
