/*
 * Reads and changes the current user's Run entry that starts the program at sign-in. Both
 * directions build on the running program's own path: setting writes it in quotation marks, and
 * the query strips one pair of them before comparing. An entry left by a copy in another folder
 * therefore reads as off, and switching on overwrites it.
 */
#include "settings/StartWithWindows.h"

#include <windows.h>

#include <string>

#include "utils/UniqueHandle.h"

namespace settings {

namespace {

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kRunValue = L"Linguarist";

// The program file's full path, when it fits in 259 characters.
bool ProgramFile(std::wstring& path) {
    wchar_t buffer[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, buffer, MAX_PATH);
    // When the path does not fit, the call returns the buffer size with a cut path, so 260 counts
    // as failure and 259 is the longest length accepted.
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    path.assign(buffer, length);
    return true;
}

bool OpenRunKey(REGSAM access, utils::UniqueKey& key) {
    return RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, access, key.Put()) == ERROR_SUCCESS;
}

} // namespace

bool IsStartWithWindows() {
    std::wstring program;
    utils::UniqueKey key;
    if (!ProgramFile(program) || !OpenRunKey(KEY_QUERY_VALUE, key)) {
        return false;
    }
    // A path of up to 260 characters with its zero, and the two quotation marks.
    wchar_t value[MAX_PATH + 2] = {};
    DWORD type = 0;
    DWORD size = sizeof(value);
    if (RegQueryValueExW(key.Get(), kRunValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    // `size` now holds the bytes stored, so it is halved for two-byte characters. The registry
    // does not promise a closing zero; the text is therefore built by length and then cut at the
    // first zero, if there is one.
    std::wstring text(value, size / sizeof(wchar_t));
    const size_t zero = text.find(L'\0');
    if (zero != std::wstring::npos) {
        text.resize(zero);
    }
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') {
        text = text.substr(1, text.size() - 2);
    }
    // An exact comparison: another letter case or added arguments make the answer false.
    return text == program;
}

bool SetStartWithWindows(bool on) {
    utils::UniqueKey key;
    if (!OpenRunKey(KEY_READ | KEY_WRITE, key)) {
        return false;
    }
    if (!on) {
        const LSTATUS status = RegDeleteValueW(key.Get(), kRunValue);
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    std::wstring program;
    if (!ProgramFile(program)) {
        return false;
    }
    // Quoted, so that a path with spaces cannot be taken for another program and its arguments.
    const std::wstring command = L"\"" + program + L"\"";
    // The size is in bytes and includes the closing zero, as string values require: a command of
    // 20 characters is stored as 42 bytes.
    return RegSetValueExW(key.Get(), kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                          static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

} // namespace settings
