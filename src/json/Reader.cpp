/*
 * Turns JSON text into a tree of values by recursive descent, in one forward pass. ParseObject and
 * ParseArray go through ParseRoot, which runs a Reader from depth 0 and accepts the result only if
 * its kind fits and the text did not run out. The read methods share one position and leave it
 * just after what they consumed, where the calling container looks for its comma or closing
 * bracket. A fault raises no error: a container returns what it has, and the one around it judges
 * the same character next. NestsDeeperThan is a separate scan that builds nothing.
 */
#include "json/Value.h"

#include <charconv>
#include <cfloat>
#include <cmath>
#include <limits>

namespace json {

namespace {

// Deeper nesting than any of our files has is read as the end of the
// document, so a hostile text cannot exhaust the stack.
constexpr int kMaxDepth = kMaxNesting;

class Reader {
public:
    explicit Reader(std::wstring_view text) : text_(text) {}

    // Reads one value at the position, or gives null when none can be read there. A null result
    // has consumed nothing but whitespace, which lets ReadArray and ReadObject carry on at a comma
    // that follows.
    std::unique_ptr<Value> ReadValue(int depth) {
        SkipWhitespace();
        if (AtEnd()) {
            return nullptr;
        }
        switch (Current()) {
        case L'"':
            return std::make_unique<String>(ReadString());
        case L'[':
            // The root is read at depth 0, so 512 levels are followed and the 513th gives null
            // with its bracket unread. The containers above find neither a comma nor a closing
            // bracket there and stop as well.
            return depth < kMaxDepth ? ReadArray(depth + 1) : nullptr;
        case L'{':
            return depth < kMaxDepth ? ReadObject(depth + 1) : nullptr;
        case L't':
            // The first letter alone decides the value. The skip halts at a non-letter, so in
            // [t,1] the comma survives and the array holds true and 1.
            SkipLiteral(4);
            return std::make_unique<Boolean>(true);
        case L'f':
            SkipLiteral(5);
            return std::make_unique<Boolean>(false);
        case L'n':
            SkipLiteral(4);
            return std::make_unique<Null>();
        default:
            if (Current() == L'-' || IsDigit(Current())) {
                return ReadNumber();
            }
            return nullptr;
        }
    }

    // The text ended inside a value: a file cut short, whose rest is lost.
    bool Truncated() const { return truncated_; }

private:
    static bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
    static bool IsLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

    static int HexValue(wchar_t c) {
        if (c >= L'0' && c <= L'9') {
            return c - L'0';
        }
        if (c >= L'a' && c <= L'f') {
            return c - L'a' + 10;
        }
        if (c >= L'A' && c <= L'F') {
            return c - L'A' + 10;
        }
        return -1;
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The zero character given at the end matches no bracket, comma or digit, so callers can
    // compare without checking for the end first.
    wchar_t Current() const { return AtEnd() ? L'\0' : text_[pos_]; }
    size_t Remaining() const { return text_.size() - pos_; }
    void Advance() {
        if (!AtEnd()) {
            ++pos_;
        }
    }
    void Skip(size_t count) { pos_ += count < Remaining() ? count : Remaining(); }
    // Which letters a literal has is not checked; only letters belong to it.
    void SkipLiteral(size_t count) {
        for (size_t i = 0; i < count && !AtEnd() && IsLetter(text_[pos_]); ++i) {
            ++pos_;
        }
    }
    // Called where a value stops early: at the end of the text that is a truncation.
    void StopEarly() { truncated_ = truncated_ || AtEnd(); }

    void SkipWhitespace() {
        while (!AtEnd()) {
            const wchar_t c = text_[pos_];
            if (c != L' ' && c != L'\t' && c != L'\n' && c != L'\r') {
                break;
            }
            ++pos_;
        }
    }

    std::wstring ReadString() {
        std::wstring result;
        Advance(); // opening quotation mark
        while (!AtEnd()) {
            const wchar_t c = text_[pos_++];
            if (c == L'"') {
                return result;
            }
            if (c != L'\\') {
                result.push_back(c);
                continue;
            }
            // A backslash as the last character has nothing to escape; leaving here avoids reading
            // past the end.
            if (AtEnd()) {
                break;
            }
            const wchar_t escaped = text_[pos_];
            switch (escaped) {
            case L'b':
                result.push_back(L'\b');
                ++pos_;
                break;
            case L'f':
                result.push_back(L'\f');
                ++pos_;
                break;
            case L'n':
                result.push_back(L'\n');
                ++pos_;
                break;
            case L'r':
                result.push_back(L'\r');
                ++pos_;
                break;
            case L't':
                result.push_back(L'\t');
                ++pos_;
                break;
            case L'u':
                if (Remaining() < 5) {
                    // Too short for an escape: the backslash and the u give
                    // nothing and what follows is ordinary text.
                    ++pos_;
                    break;
                }
                result.push_back(ReadHexUnit());
                break;
            default:
                // The quotation mark, backslash and slash stand for themselves, and so does an
                // unknown escape: \q gives q.
                result.push_back(escaped);
                ++pos_;
                break;
            }
        }
        // Reached only when no closing quotation mark came. The partial string still goes to the
        // container, but the flag makes ParseRoot reject the whole document.
        truncated_ = true;
        return result;
    }

    // At the u of a u escape with at least four characters after it.
    wchar_t ReadHexUnit() {
        // All four characters are consumed, but only the digits before the first bad one count:
        // 00e9 gives 0xE9, 12G4 gives 0x12. A character beyond 16 bits takes two escapes, whose
        // units are appended one after the other.
        ++pos_;
        unsigned value = 0;
        bool digits = true;
        for (int i = 0; i < 4; ++i) {
            const int digit = HexValue(text_[pos_ + i]);
            if (digit < 0) {
                digits = false;
            }
            if (digits) {
                value = value * 16 + static_cast<unsigned>(digit);
            }
        }
        pos_ += 4;
        return static_cast<wchar_t>(value);
    }

    void SkipDigits(std::string& collected) {
        while (!AtEnd() && IsDigit(text_[pos_])) {
            collected.push_back(static_cast<char>(text_[pos_]));
            ++pos_;
        }
    }

    // Copies the number into a narrow string and lets its form pick the type: 12 becomes an
    // Integer, while 12.0 and 1e3 become Doubles although their values are whole. Missing digits
    // are no error, so a lone minus sign reads as 0.
    std::unique_ptr<Value> ReadNumber() {
        std::string collected;
        bool fractional = false;
        if (Current() == L'-') {
            collected.push_back('-');
            ++pos_;
        }
        SkipDigits(collected);
        if (Current() == L'.') {
            fractional = true;
            collected.push_back('.');
            ++pos_;
            SkipDigits(collected);
        }
        if (Current() == L'e' || Current() == L'E') {
            fractional = true;
            collected.push_back('e');
            ++pos_;
            if (Current() == L'+' || Current() == L'-') {
                collected.push_back(static_cast<char>(Current()));
                ++pos_;
            }
            SkipDigits(collected);
        }
        if (!fractional) {
            return std::make_unique<Integer>(ToInteger(collected));
        }
        return std::make_unique<Double>(ToDouble(collected));
    }

    // Base-10 with saturation at the 64-bit limits.
    static int64_t ToInteger(const std::string& digits) {
        const bool negative = !digits.empty() && digits[0] == '-';
        // The negative side reaches one further, 2^63 against 2^63 - 1, so the lowest 64-bit
        // integer is read exactly.
        const uint64_t limit = negative ? uint64_t(1) << 63 : uint64_t(std::numeric_limits<int64_t>::max());
        uint64_t value = 0;
        for (size_t i = negative ? 1 : 0; i < digits.size(); ++i) {
            const uint64_t digit = static_cast<uint64_t>(digits[i] - '0');
            // Tested before multiplying, so value cannot pass limit. For a positive number with
            // 922337203685477580 collected, a next digit of 7 passes and gives the maximum, while
            // 8 lowers the quotient to 922337203685477579 and saturates.
            if (value > (limit - digit) / 10) {
                value = limit;
                break;
            }
            value = value * 10 + digit;
        }
        if (negative) {
            // A magnitude of 2^63 does not fit int64_t, so it cannot be cast and then negated like
            // the smaller ones.
            return value == (uint64_t(1) << 63) ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
        }
        return static_cast<int64_t>(value);
    }

    // Locale-independent; out-of-range values become the nearest finite one
    // (or zero), so every value read can be written again as a number.
    static double ToDouble(const std::string& text) {
        const char* first = text.data();
        const char* last = text.data() + text.size();
        const bool negative = first != last && *first == '-';
        // The sign is taken off here and put back at the end, so limits apply to the magnitude:
        // -1e999 becomes DBL_MAX, then -DBL_MAX.
        const char* digits = negative ? first + 1 : first;
        double value = 0.0;
        const auto result = std::from_chars(digits, last, value, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range) {
            const size_t e = text.find('e');
            const bool tiny = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
            value = tiny ? 0.0 : DBL_MAX;
        } else if (result.ec != std::errc()) {
            value = 0.0;
        }
        if (!std::isfinite(value)) {
            value = DBL_MAX;
        }
        return negative ? -value : value;
    }

    std::unique_ptr<Value> ReadArray(int depth) {
        auto array = std::make_unique<Array>();
        Advance(); // [
        SkipWhitespace();
        if (Current() == L']') {
            Advance();
            return array;
        }
        for (;;) {
            if (AtEnd()) {
                break;
            }
            // An empty place gives null and is passed over, so [1,,2] yields two elements and [1,]
            // yields one; later elements move down an index.
            if (auto value = ReadValue(depth)) {
                array->Push(std::move(value));
            }
            SkipWhitespace();
            if (Current() == L']') {
                Advance();
                return array;
            }
            if (Current() != L',' || AtEnd()) {
                break;
            }
            Advance();
        }
        // Only running out of text counts as truncation: "[1, 2" is rejected by ParseRoot, whereas
        // "[1 2]" stops at the 2 and still yields one element.
        StopEarly();
        return array;
    }

    std::unique_ptr<Value> ReadObject(int depth) {
        auto object = std::make_unique<Object>();
        Advance(); // {
        SkipWhitespace();
        if (Current() == L'}') {
            Advance();
            return object;
        }
        for (;;) {
            SkipWhitespace();
            if (AtEnd() || Current() != L'"') {
                break;
            }
            std::wstring name = ReadString();
            SkipWhitespace();
            if (Current() != L':' || AtEnd()) {
                break;
            }
            Advance();
            // A member without a readable value is left out, and reading goes on if a comma
            // follows: {"a":,"b":1} holds only b.
            if (auto value = ReadValue(depth)) {
                object->Set(name, std::move(value));
            }
            SkipWhitespace();
            if (Current() == L'}') {
                Advance();
                return object;
            }
            if (Current() != L',' || AtEnd()) {
                break;
            }
            Advance();
        }
        // A fault further down can end this object too. In {"a":[1 2],"b":3} the inner array stops
        // at the 2, which is neither comma nor brace here, so the result holds a with one element
        // and no b.
        StopEarly();
        return object;
    }

    // A view, not a copy, so the text must outlive the Reader.
    std::wstring_view text_;
    // Must not pass text_.size(), or Remaining would wrap around to a huge count.
    size_t pos_ = 0;
    bool truncated_ = false;
};

// The root when the text holds one of that kind, complete.
template <typename Root> std::unique_ptr<Root> ParseRoot(std::wstring_view text, Kind kind) {
    Reader reader(text);
    // Whatever follows the root is not looked at, so "[1] x" parses as [1].
    std::unique_ptr<Value> root = reader.ReadValue(0);
    if (!root || root->GetKind() != kind || reader.Truncated()) {
        return nullptr;
    }
    // The kind was checked above, so the cast names the real type; release hands ownership to the
    // new pointer.
    return std::unique_ptr<Root>(static_cast<Root*>(root.release()));
}

} // namespace

std::unique_ptr<Object> ParseObject(std::wstring_view text) {
    return ParseRoot<Object>(text, Kind::Object);
}

std::unique_ptr<Array> ParseArray(std::wstring_view text) {
    return ParseRoot<Array>(text, Kind::Array);
}

// Works in a loop rather than by recursion, so deep nesting costs no stack. Opening brackets of
// both sorts count alike and pairs are not matched: with a limit of 2, [{}] passes, while [{[ is
// over at its third bracket.
bool NestsDeeperThan(std::wstring_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (inString) {
            if (c == L'\\') {
                ++i; // the escaped character, a quotation mark included
            } else if (c == L'"') {
                inString = false;
            }
        } else if (c == L'"') {
            inString = true;
        } else if (c == L'[' || c == L'{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == L']' || c == L'}') && depth > 0) {
            // The count stays at zero or above, so stray closing brackets cannot offset opening
            // ones that come later.
            --depth;
        }
    }
    return false;
}

} // namespace json
