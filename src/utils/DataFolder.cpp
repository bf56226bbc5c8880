/*
 * Works out where the program's data and resources lie, from the path of the running program file
 * and one uninstall entry in the registry. ProgramFolderPath cuts the file name off that path,
 * IsInstalledIn compares the folder with the registered uninstaller, and IsPortable keeps the
 * verdict for the life of the process. DataFolderPath uses the verdict to pick a folder beside the
 * program or one under roaming application data, and DataFilePath builds on it. A failure at a
 * lower step comes back to the caller as false.
 */
#include "utils/DataFolder.h"

#include <windows.h>
#include <shlobj.h>
#include <knownfolders.h>

#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"
#include "utils/WindowHelpers.h"

namespace utils {

namespace {

// The Wow6432Node branch is where 64-bit Windows keeps the entries of 32-bit installers.
constexpr const wchar_t* kUninstallKeys[] = {
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Linguarist",
    L"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Linguarist",
};

bool ProgramFilePath(std::wstring& path) {
    // Long enough for any path the system hands out.
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A path that does not fit is cut short and reported with the full buffer size, so a length
    // equal to the size is a failure too.
    if (length == 0 || length >= buffer.size()) {
        path.clear();
        return false;
    }
    buffer.resize(length);
    path = std::move(buffer);
    return true;
}

bool RoamingAppDataPath(std::wstring& path) {
    if (IsVistaOrLater()) {
        using GetKnownFolderPath = HRESULT(WINAPI*)(REFKNOWNFOLDERID, DWORD, HANDLE, PWSTR*);
        // SHGetKnownFolderPath does not exist before Vista, so it is looked up at run time; a
        // static import would keep the program from loading there. GetModuleHandleW adds no
        // reference, so the module is not freed.
        HMODULE shell = GetModuleHandleW(L"shell32.dll");
        auto get = shell ? reinterpret_cast<GetKnownFolderPath>(
                               reinterpret_cast<void*>(GetProcAddress(shell, "SHGetKnownFolderPath")))
                         : nullptr;
        if (get == nullptr) {
            return false;
        }
        PWSTR folder = nullptr;
        const HRESULT result = get(FOLDERID_RoamingAppData, 0, nullptr, &folder);
        // The shell's buffer must be freed whether or not the call succeeded, so it gets its owner
        // before the result is tested.
        const UniqueCoTaskMemory owner(folder);
        if (SUCCEEDED(result) && folder != nullptr) {
            path = folder;
        }
        return SUCCEEDED(result) && !path.empty();
    }
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) {
        return false;
    }
    path = folder;
    return !path.empty();
}

} // namespace

bool IsInstalledIn(const std::wstring& programFolder) {
    if (programFolder.empty()) {
        return false;
    }
    for (const wchar_t* keyName : kUninstallKeys) {
        UniqueKey key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, key.Put()) != ERROR_SUCCESS) {
            continue;
        }
        wchar_t value[260] = {};
        DWORD type = 0;
        DWORD size = sizeof(value);
        const LSTATUS status =
            RegQueryValueExW(key.Get(), L"UninstallString", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
        // Only the first key that opens is consulted.
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            return false;
        }
        // The size comes back in bytes, and a registry string need not be stored with a
        // terminating zero. The text is therefore built from the counted units and cut at the
        // first zero, if there is one.
        const size_t units = size / sizeof(wchar_t);
        std::wstring text(value, units);
        const size_t zero = text.find(L'\0');
        if (zero != std::wstring::npos) {
            text.resize(zero);
        } else if (units >= 260) {
            return false; // not terminated within the limit
        }
        // The usual form quotes the path, which under Program Files has a space;
        // arguments may follow the closing quotation mark.
        if (!text.empty() && text.front() == L'"') {
            text.erase(0, 1);
            const size_t quote = text.find(L'"');
            if (quote != std::wstring::npos) {
                text.resize(quote);
            }
        }
        // The folder must end where the uninstaller's own name begins: a portable
        // copy in a folder above the installed one, or in one whose name merely
        // begins the same, is not the installed copy.
        const size_t end = programFolder.size();
        // With the folder C:\Apps\Linguarist, end is 18. The text C:\Apps\Linguarist\remove.exe
        // has a backslash at index 18, none after it, and the same first 18 characters, so it
        // matches. C:\Apps\Linguarist2\remove.exe has a 2 at index 18 and fails. The size test
        // comes first because it keeps text[end] in range.
        return text.size() > end && (text[end] == L'\\' || text[end] == L'/') &&
               text.find(L'\\', end + 1) == std::wstring::npos &&
               CompareStringOrdinal(text.c_str(), static_cast<int>(end), programFolder.c_str(), static_cast<int>(end),
                                    TRUE) == CSTR_EQUAL;
    }
    return false;
}

bool IsPortable() {
    // The initialiser runs once even if several threads arrive together. A program folder that
    // cannot be found counts as portable.
    static const bool portable = [] {
        std::wstring folder;
        return !ProgramFolderPath(folder, L"") || !IsInstalledIn(folder);
    }();
    return portable;
}

bool DataFolderPath(std::wstring& path) {
    // Cleared first and filled only once the folder is known to exist, so a failure leaves it
    // empty.
    path.clear();
    std::wstring folder;
    if (IsPortable()) {
        if (!ProgramFolderPath(folder, L"Data")) {
            return false;
        }
    } else {
        std::wstring roaming;
        if (!RoamingAppDataPath(roaming)) {
            return false;
        }
        folder = JoinPath(roaming, L"Linguarist");
    }
    // CreateDirectoryW makes only the last component, so the parent folder must already be there.
    if (!FileExists(folder) && !CreateDirectoryW(folder.c_str(), nullptr)) {
        return false;
    }
    path = std::move(folder);
    return true;
}

bool DataFilePath(std::wstring& path, std::wstring_view name) {
    std::wstring folder;
    if (!DataFolderPath(folder)) {
        path.clear();
        return false;
    }
    path = JoinPath(folder, name);
    return true;
}

bool ProgramFolderPath(std::wstring& path, std::wstring_view name) {
    std::wstring file;
    if (!ProgramFilePath(file)) {
        path.clear();
        return false;
    }
    // The separator itself is dropped. IsInstalledIn depends on this when it expects one just past
    // the folder's last character.
    const size_t slash = file.find_last_of(L"\\/");
    std::wstring folder = slash == std::wstring::npos ? std::wstring() : file.substr(0, slash);
    path = JoinPath(folder, name);
    return true;
}

bool LocalesPath(std::wstring& path, std::wstring_view name) {
    std::wstring locales;
    if (!ProgramFolderPath(locales, L"Locales")) {
        path.clear();
        return false;
    }
    path = JoinPath(locales, name);
    return true;
}

} // namespace utils
