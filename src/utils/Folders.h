#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace utils {

// `base` and `part` with one backslash between them when neither has a
// separator at the joint.
std::wstring JoinPath(std::wstring_view base, std::wstring_view part);

// Names of the folders directly inside `folder` ("." and ".." left out), in
// the order the file system returns them; empty when it cannot be read.
std::vector<std::wstring> SubfolderNames(const std::wstring& folder);

} // namespace utils
