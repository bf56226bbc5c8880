/*
 * Writes a value tree as JSON text without any white space. Each ToText appends to the one string
 * passed down, and objects and arrays call the virtual ToText of their children, so the recursion
 * is as deep as the tree. Strings and member names share AppendQuoted, whose escapes the reader
 * turns back into the same characters.
 */
#include "json/Value.h"

#include <cfloat>
#include <charconv>
#include <cmath>

namespace json {

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";

void AppendUnicodeEscape(std::wstring& text, wchar_t c) {
    text += L"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text.push_back(kHexDigits[(c >> shift) & 0xF]);
    }
}

// A character beyond 16 bits is a high surrogate followed by a low one; either alone is no
// character.
bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendQuoted(std::wstring& text, const std::wstring& value) {
    text.push_back(L'"');
    for (size_t i = 0; i < value.size(); ++i) {
        const wchar_t c = value[i];
        switch (c) {
        case L'\b':
            text += L"\\b";
            break;
        case L'\t':
            text += L"\\t";
            break;
        case L'\n':
            text += L"\\n";
            break;
        case L'\f':
            text += L"\\f";
            break;
        case L'\r':
            text += L"\\r";
            break;
        case L'"':
            text += L"\\\"";
            break;
        case L'\\':
            text += L"\\\\";
            break;
        default:
            // JSON forbids raw control characters in strings. The angle brackets are escaped as
            // well, so none appear in the output.
            if (c < 0x20 || c == L'<' || c == L'>') {
                AppendUnicodeEscape(text, c);
            } else if (IsHighSurrogate(c) && i + 1 < value.size() && IsLowSurrogate(value[i + 1])) {
                // Both halves are copied together, and ++i steps over the low one, which the next
                // round would otherwise take for a lone surrogate.
                text.push_back(c);
                text.push_back(value[++i]);
            } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
                // A lone surrogate has no UTF-8 form; escaped, it survives the file.
                AppendUnicodeEscape(text, c);
            } else {
                text.push_back(c);
            }
            break;
        }
    }
    text.push_back(L'"');
}

// Takes an end pointer because to_chars writes no terminating zero. Its output is plain ASCII, so
// widening each char is enough.
void AppendChars(std::wstring& text, const char* first, const char* last) {
    for (const char* p = first; p != last; ++p) {
        text.push_back(static_cast<wchar_t>(*p));
    }
}

} // namespace

void Null::ToText(std::wstring& text) const {
    text += L"null";
}

void Boolean::ToText(std::wstring& text) const {
    text += value_ ? L"true" : L"false";
}

void Integer::ToText(std::wstring& text) const {
    // The longest value, -9223372036854775808, has 20 characters, so to_chars cannot run out of
    // room.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value_);
    AppendChars(text, buffer, result.ptr);
}

void Double::ToText(std::wstring& text) const {
    // Fixed notation with six decimals; a value with no number form is
    // written as the nearest one so the output stays JSON.
    double value = value_;
    if (std::isnan(value)) {
        value = 0.0;
    } else if (std::isinf(value)) {
        value = value > 0 ? DBL_MAX : -DBL_MAX;
    }
    // Large enough for -DBL_MAX in fixed notation: a sign, 309 digits, the point and six decimals
    // make 317 characters.
    char buffer[400];
    // The point is always written, so 2.0 becomes 2.000000 and is read back as a Double, not an
    // Integer. Digits past the sixth decimal are lost: 1e-7 becomes 0.000000.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    AppendChars(text, buffer, result.ptr);
}

void String::ToText(std::wstring& text) const {
    AppendQuoted(text, value_);
}

void Object::ToText(std::wstring& text) const {
    text.push_back(L'{');
    bool first = true;
    for (const auto& member : members_) {
        // The comma goes before each member but the first, so none trails and an empty object is
        // {}.
        if (!first) {
            text.push_back(L',');
        }
        first = false;
        AppendQuoted(text, member.first);
        text.push_back(L':');
        member.second->ToText(text);
    }
    text.push_back(L'}');
}

void Array::ToText(std::wstring& text) const {
    text.push_back(L'[');
    bool first = true;
    for (const auto& element : elements_) {
        if (!first) {
            text.push_back(L',');
        }
        first = false;
        // Elements write themselves by their own kind; a nested container appends its whole text
        // here before the next comma.
        element->ToText(text);
    }
    text.push_back(L']');
}

std::wstring ToText(const Value& value) {
    // Starts from an empty string, while the member functions append to what is already there.
    std::wstring text;
    value.ToText(text);
    return text;
}

} // namespace json
