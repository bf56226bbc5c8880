/*
 * Joins path pieces as plain text, without touching the disk, and lists direct subfolders by
 * giving a joined wildcard pattern to the Win32 file search.
 */
#include "utils/Folders.h"

#include <windows.h>

#include "utils/UniqueHandle.h"

namespace utils {

std::wstring JoinPath(std::wstring_view base, std::wstring_view part) {
    std::wstring path(base);
    const auto isSeparator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    // An empty part adds no separator, so a folder joined with an empty name comes back unchanged.
    if (!base.empty() && !part.empty() && !isSeparator(base.back()) && !isSeparator(part.front())) {
        path.push_back(L'\\');
    }
    path.append(part);
    return path;
}

std::vector<std::wstring> SubfolderNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const UniqueFind search(FindFirstFileW(JoinPath(folder, L"*.*").c_str(), &found));
    if (!search) {
        return names;
    }
    // Opening the search has already filled in the first entry, so it is handled before asking for
    // the next.
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && name != L"." && name != L"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(search.Get(), &found));
    return names;
}

} // namespace utils
