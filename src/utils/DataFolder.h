#pragma once
#include <string>
#include <string_view>

#include "utils/Folders.h"

namespace utils {

// True when the program keeps its files in `Data` beside the program file;
// false for an installed copy (its uninstall entry names the program folder).
// Decided once, on first use.
bool IsPortable();

// The registry test behind IsPortable, uncached: does the uninstall command registered for
// Linguarist name a file directly in the folder that holds the program?
bool IsInstalledIn(const std::wstring& programFolder);

// The data folder, created (one level) when missing.
[[nodiscard]] bool DataFolderPath(std::wstring& path);
// A file in the data folder ("Options.json", "History.json", "Exceptions.json").
[[nodiscard]] bool DataFilePath(std::wstring& path, std::wstring_view name);
// The program's folder joined with `name` (the folder alone for an empty name).
[[nodiscard]] bool ProgramFolderPath(std::wstring& path, std::wstring_view name);
// The program's `Locales` folder joined with `name`.
[[nodiscard]] bool LocalesPath(std::wstring& path, std::wstring_view name);

} // namespace utils
