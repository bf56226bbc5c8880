/*
 * Fetches the version text from the update server and compares it with the program's own. The two
 * public functions are independent: one does the network work and returns an empty string on
 * failure, the other only parses and compares, and takes that empty string as Unavailable. Neither
 * keeps any state between calls.
 */
#include "windows/about/UpdateCheck.h"

#include <windows.h>
#include <wininet.h>
#include <sensapi.h>

#include <optional>
#include <vector>

#include "net/HttpClient.h"

namespace windows {

namespace {

constexpr size_t kMaxAnswerLength = 16;
constexpr size_t kMinParts = 2;
constexpr size_t kMaxParts = 4;
// Five digits give at most 99999, so the sum in VersionNumbers cannot overflow.
constexpr size_t kMaxDigits = 5;

bool IsSpace(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

std::wstring_view Trimmed(std::wstring_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The numbers of a dotted version such as "3.1.12"; none when it is not one.
std::optional<std::vector<unsigned>> VersionNumbers(std::wstring_view text) {
    std::vector<unsigned> numbers;
    size_t digits = 0;
    unsigned value = 0;
    // Runs one step past the end, so that the end of the text closes the last number as a dot
    // does. "3.1.12" gives 3, 1 and 12; an empty text, "3..1" and "3." fail because a number
    // without digits is closed.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == L'.') {
            if (digits == 0) {
                return std::nullopt;
            }
            numbers.push_back(value);
            digits = 0;
            value = 0;
        } else if (text[i] >= L'0' && text[i] <= L'9' && digits < kMaxDigits) {
            value = value * 10 + static_cast<unsigned>(text[i] - L'0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    // Rejects "3" and "1.2.3.4.5", whose form is right but whose count is not.
    if (numbers.size() < kMinParts || numbers.size() > kMaxParts) {
        return std::nullopt;
    }
    return numbers;
}

} // namespace

UpdateStatus EvaluateUpdateAnswer(std::wstring_view answer, std::wstring_view ownVersion) {
    UpdateStatus status;
    const std::wstring_view latest = Trimmed(answer);
    if (latest.empty() || latest.size() > kMaxAnswerLength) {
        return status;
    }
    const std::optional<std::vector<unsigned>> theirs = VersionNumbers(latest);
    const std::optional<std::vector<unsigned>> ours = VersionNumbers(ownVersion);
    // An own version that cannot be read also leaves the state Unavailable.
    if (!theirs || !ours) {
        return status;
    }
    status.state = UpdateState::UpToDate;
    for (size_t i = 0; i < kMaxParts; ++i) {
        const unsigned a = i < theirs->size() ? (*theirs)[i] : 0;
        const unsigned b = i < ours->size() ? (*ours)[i] : 0;
        // The first difference decides. 3.1.12 against 3.1.9 is new, as 12 is above 9; 2.9 against
        // 3.0 is not, and its 9 is never looked at. 3.1 equals 3.1.0.
        if (a != b) {
            if (a > b) {
                status.state = UpdateState::NewVersion;
                status.version = std::wstring(latest);
            }
            break;
        }
    }
    return status;
}

std::wstring FetchLatestVersion(const std::wstring& host, const net::ConnectionSettings& connection) {
    std::wstring answer;
    DWORD flags = 0;
    if (host.empty() || !IsNetworkAlive(&flags)) {
        return answer;
    }
    net::HttpClient client;
    client.Configure(connection);
    client.SetRequestFlags(INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES);
    // Each step runs only when the one before it succeeded. A failed read may leave part of a body
    // in the answer, hence the clearing.
    if (!client.Open(host) || !client.SendRequest(L"GET", L"/version", nullptr, nullptr, 0) ||
        client.ReadReply(answer) != net::ReplyResult::Ok) {
        answer.clear();
    }
    return answer;
}

} // namespace windows
