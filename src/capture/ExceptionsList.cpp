#include "capture/ExceptionsList.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "capture/WindowQueries.h"
#include "json/TextFile.h"
#include "json/Value.h"
#include "utils/DataFolder.h"
#include "utils/TextConversion.h"
#include "utils/WindowHelpers.h"

namespace capture {

namespace {

constexpr const wchar_t* kDefaultClasses[] = {
    L"SysListView32",   L"SysTreeView32",      L"ListBox", L"ScrollBar", L"ComboBox",
    L"msctls_hotkey32", L"ConsoleWindowClass",
};

constexpr LONG_PTR kOwnDeviceContext = CS_OWNDC | CS_CLASSDC | CS_PARENTDC;

// Shifts a to z only, whatever the locale: n becomes N, while an accented letter stays as it is
// and so differs from its capital.
wchar_t FoldLetter(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

// Ordinal comparison that ignores the case of the letters A to Z only.
bool SameName(std::wstring_view a, std::wstring_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](wchar_t x, wchar_t y) { return FoldLetter(x) == FoldLetter(y); });
}

// An entry with both fields empty matches nothing, so a blank entry cannot exclude every window.
// With a program given, an empty class covers all its windows: "notepad.exe" with no class matches
// any window of NOTEPAD.EXE.
bool EntryMatches(const ExceptionEntry& entry, std::wstring_view windowClass, std::wstring_view program) {
    if (entry.program.empty()) {
        return !entry.windowClass.empty() && SameName(entry.windowClass, windowClass);
    }
    if (!SameName(entry.program, program)) {
        return false;
    }
    return entry.windowClass.empty() || SameName(entry.windowClass, windowClass);
}

std::wstring StringAt(const json::Array& element, size_t index) {
    const json::String* value = element.AtString(index);
    return value != nullptr ? value->Get() : std::wstring();
}

} // namespace

bool ExceptionsList::Add(ExceptionEntry entry) {
    // This test is stricter than matching: "Notepad.exe" and "notepad.exe" can both be listed,
    // though they match the same windows.
    if (std::find(entries_.begin(), entries_.end(), entry) != entries_.end()) {
        return false;
    }
    entries_.push_back(std::move(entry));
    return true;
}

void ExceptionsList::Reset() {
    Clear();
    for (const wchar_t* windowClass : kDefaultClasses) {
        Add(ExceptionEntry{L"", windowClass});
    }
}

bool ExceptionsList::Matches(std::wstring_view windowClass, std::wstring_view program) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const ExceptionEntry& entry) { return EntryMatches(entry, windowClass, program); });
}

bool ExceptionsList::Excludes(HWND window, bool smart) const {
    if (window == nullptr) {
        return false;
    }
    // A hit here decides alone, before the class or the program is looked up.
    if (smart && SmartDetectionTest(window, false)) {
        return true;
    }
    std::wstring windowClass;
    // Without a class name no entry is tried, not even one that names only a program.
    if (!utils::WindowClassName(window, windowClass)) {
        return false;
    }
    std::wstring program;
    // A failed lookup leaves the name empty. That equals no entry's program, so only entries
    // without a program can still match.
    static_cast<void>(ProgramNameOfWindow(window, program));
    return Matches(windowClass, program);
}

bool ExceptionsList::LoadFrom(const std::wstring& path) {
    bool missing = false;
    const std::unique_ptr<json::Array> root = file_.ReadArray(path, kMaxExceptionsFileBytes, missing);
    if (!root) {
        if (missing) {
            Reset();
        }
        return missing;
    }
    Clear();
    for (size_t i = 0; i < root->Count(); ++i) {
        // Entries are taken as they come, duplicates included.
        if (const json::Array* element = root->AtArray(i)) {
            entries_.push_back(ExceptionEntry{StringAt(*element, 0), StringAt(*element, 1)});
        }
    }
    return true;
}

bool ExceptionsList::SaveTo(const std::wstring& path) {
    if (!file_.MayWrite(path)) {
        return false;
    }
    json::Array root;
    for (const ExceptionEntry& entry : entries_) {
        auto element = std::make_unique<json::Array>();
        element->Push(std::make_unique<json::String>(entry.program));
        element->Push(std::make_unique<json::String>(entry.windowClass));
        root.Push(std::move(element));
    }
    return json::WriteTextFile(path, json::ToText(root));
}

ExceptionsList& GetExceptionsList() {
    // The list starts empty. The defaults come from Reset, which LoadFrom calls when there is no
    // file.
    static ExceptionsList list;
    return list;
}

bool LoadExceptions() {
    std::wstring path;
    if (!utils::DataFilePath(path, kExceptionsFile)) {
        return false;
    }
    return GetExceptionsList().LoadFrom(path);
}

bool SaveExceptions() {
    std::wstring path;
    if (!utils::DataFilePath(path, kExceptionsFile)) {
        return false;
    }
    return GetExceptionsList().SaveTo(path);
}

void ResetExceptions() {
    GetExceptionsList().Reset();
}

bool AddException(ExceptionEntry entry) {
    return GetExceptionsList().Add(std::move(entry));
}

void ClearExceptions() {
    GetExceptionsList().Clear();
}

bool SmartDetectionTest(HWND window, bool fullScreenOnly) {
    const bool popup = (GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP) != 0;
    // Any one of the three class bits is enough. A failed style query gives 0, hence no bits, and
    // the test answers false.
    const bool ownDeviceContext = (static_cast<LONG_PTR>(GetClassLongPtrW(window, GCL_STYLE)) & kOwnDeviceContext) != 0;
    if (!popup || !ownDeviceContext) {
        return false;
    }
    return !fullScreenOnly || utils::IsFullScreenWindow(window);
}

bool IsExcluded(HWND window, bool smart) {
    return GetExceptionsList().Excludes(window, smart);
}

} // namespace capture
