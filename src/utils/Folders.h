#pragma once
#include <string>
#include <vector>

namespace utils {

// Names of the folders directly inside `folder` ("." and ".." left out), in
// the order the file system returns them; empty when it cannot be read.
std::vector<std::wstring> SubfolderNames(const std::wstring& folder);

} // namespace utils
