#pragma once
#include <string>

namespace capture {

// One place where the program stays inactive: windows of a class in a program.
// An empty program stands for every program, an empty window class for every
// window; matching ignores the letter case of A to Z.
struct ExceptionEntry {
    std::wstring program;     // the file name of the program's executable, "notepad.exe"
    std::wstring windowClass; // a window class name, "SysListView32"

    // Exact comparison, letter case included: the list keeps entries unique by it.
    friend bool operator==(const ExceptionEntry&, const ExceptionEntry&) = default;
};

} // namespace capture
