#pragma once
#include <string>
#include <string_view>

#include "net/ConnectionSettings.h"

namespace windows {

// What the about box can say about the update server's answer.
enum class UpdateState {
    Unavailable, // no server, no answer, an error, or an answer that is no version
    UpToDate,    // the same version as this program, or an older one
    NewVersion,  // a higher version; `version` holds it
};

struct UpdateStatus {
    UpdateState state = UpdateState::Unavailable;
    std::wstring version; // the announced version, trimmed; only with NewVersion
};

// Judges the body the server gave for "/version" against this program's version.
// The answer is trimmed of white space (a file served with its line break is the
// same version); it must be a dotted version of 1 to 16 characters, two to four
// numbers, compared number by number, missing numbers counting as 0.
[[nodiscard]] UpdateStatus EvaluateUpdateAnswer(std::wstring_view answer, std::wstring_view ownVersion);

// Asks `host` (any form net::ParseHttpHost takes) for "/version" with the
// program's connection settings; the body of a 200 reply, otherwise empty. With
// no host, or no live network, nothing is asked.
[[nodiscard]] std::wstring FetchLatestVersion(const std::wstring& host, const net::ConnectionSettings& connection);

} // namespace windows
