#include "json/TextFile.h"

#include <windows.h>

#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

#include <algorithm>
#include <climits>
#include <string>

namespace json {

namespace {

// The prefix of the temporary files a save writes before it replaces its target.
constexpr const wchar_t* kSavePrefix = L"lgt";

// UTF-16 code units from `bytes`, up to the end or the first zero unit.
std::wstring Utf16Units(const unsigned char* bytes, size_t size, bool bigEndian) {
    std::wstring text;
    text.reserve(size / 2);
    // An odd last byte is ignored, and i + 1 < size also holds up for size 0, where size - 1 would
    // wrap.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const wchar_t unit = bigEndian ? static_cast<wchar_t>((bytes[i] << 8) | bytes[i + 1])
                                       : static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

bool WriteAll(HANDLE file, const char* data, size_t size) {
    while (size > 0) {
        // WriteFile takes a 32-bit length, so larger data goes in pieces: 0x18000000 bytes as
        // 0x10000000 and 0x08000000. A short write counts as a failure.
        const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written != chunk) {
            return false;
        }
        data += chunk;
        size -= chunk;
    }
    return true;
}

// A bare file name gives the current folder, because GetTempFileNameW needs a folder to work in.
std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

} // namespace

namespace {

bool IsBusy(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// UTF-8 that is not valid is decoded with U+FFFD in place of the bad bytes, and says so.
TextFileRead DecodeUtf8(const char* bytes, size_t count, std::wstring& text) {
    if (count == 0) {
        return TextFileRead::Read;
    }
    if (count > INT_MAX) {
        return TextFileRead::BadContent;
    }
    const int size = static_cast<int>(count);
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes, size, nullptr, 0) > 0) {
        return utils::Utf8ToWide(bytes, count, text) ? TextFileRead::Read : TextFileRead::BadContent;
    }
    return utils::Utf8ToWide(bytes, count, text) ? TextFileRead::ReadWithReplacements : TextFileRead::BadContent;
}

TextFileRead Decode(const std::string& bytes, std::wstring& text) {
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t count = bytes.size();
    if (count >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF) {
        return DecodeUtf8(bytes.data() + 3, count - 3, text);
    }
    if (count >= 2 && raw[0] == 0xFF && raw[1] == 0xFE) {
        text = Utf16Units(raw + 2, count - 2, false);
        return TextFileRead::Read;
    }
    if (count >= 2 && raw[0] == 0xFE && raw[1] == 0xFF) {
        text = Utf16Units(raw + 2, count - 2, true);
        return TextFileRead::Read;
    }
    // Without a mark, the zero high bytes of plain text tell the byte order.
    if (count >= 2 && raw[0] == 0 && raw[1] != 0) {
        text = Utf16Units(raw, count, true);
        return TextFileRead::Read;
    }
    if (raw[0] == 0 || (count >= 2 && raw[1] == 0)) {
        text = Utf16Units(raw, count, false);
        return TextFileRead::Read;
    }
    return DecodeUtf8(bytes.data(), count, text);
}

// Programs that have the file open (an editor, a backup or sync tool) may keep writing it; one that
// holds it without sharing is waited for a while.
utils::UniqueFile OpenForReading(const std::wstring& path, unsigned busyWaitMs, DWORD& error) {
    const ULONGLONG deadline = GetTickCount64() + busyWaitMs;
    for (;;) {
        utils::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        error = file ? ERROR_SUCCESS : GetLastError();
        if (file || !IsBusy(error) || GetTickCount64() >= deadline) {
            return file;
        }
        Sleep(50);
    }
}

} // namespace

TextFileRead ReadTextFileChecked(const std::wstring& path, std::wstring& text, std::size_t maxBytes,
                                 unsigned busyWaitMs) {
    text.clear();
    DWORD error = ERROR_SUCCESS;
    const utils::UniqueFile file = OpenForReading(path, busyWaitMs, error);
    if (!file) {
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TextFileRead::Missing
                                                                              : TextFileRead::Unavailable;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) {
        return TextFileRead::Unavailable;
    }
    if (static_cast<unsigned long long>(size.QuadPart) > std::min(maxBytes, kMaxTextFileBytes)) {
        return TextFileRead::BadContent;
    }
    if (size.QuadPart == 0) {
        return TextFileRead::Read;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()) {
        return TextFileRead::Unavailable;
    }
    return Decode(bytes, text);
}

bool ReadTextFile(const std::wstring& path, std::wstring& text, std::size_t maxBytes) {
    const TextFileRead result = ReadTextFileChecked(path, text, maxBytes);
    return result == TextFileRead::Read || result == TextFileRead::ReadWithReplacements;
}

bool KeepAside(const std::wstring& path) {
    const std::wstring kept = path + L".unreadable";
    return MoveFileExW(path.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

bool WriteTextFile(const std::wstring& path, const std::wstring& text) {
    std::string bytes;
    if (!text.empty()) {
        if (!utils::WideToCodePage(text, CP_UTF8, bytes)) {
            return false;
        }
        bytes.insert(0, "\xEF\xBB\xBF");
    }

    // The new content goes to a temporary file beside the target, which then
    // replaces the target in one step.
    wchar_t temporary[MAX_PATH + 1] = {};
    const std::wstring folder = FolderOf(path);
    if (folder.size() >= MAX_PATH - 14 || GetTempFileNameW(folder.c_str(), kSavePrefix, 0, temporary) == 0) {
        return false;
    }
    bool ok = false;
    {
        utils::UniqueFile file(
            CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        // The file is closed before it replaces the target, and a failed close is a failed write.
        ok = file && WriteAll(file.Get(), bytes.data(), bytes.size()) && FlushFileBuffers(file.Get()) &&
             file.CloseChecked();
    }
    ok = ok && MoveFileExW(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        // The caller tells the user why the save failed, not why the clean-up did.
        const DWORD error = GetLastError();
        DeleteFileW(temporary);
        SetLastError(error);
    }
    return ok;
}

std::size_t RemoveLeftoverSaves(const std::wstring& folder) {
    constexpr ULONGLONG kRecent = 5ull * 10'000'000; // in 100-nanosecond units
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG nowTicks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const std::wstring pattern = folder + L"\\" + kSavePrefix + L"*.tmp";
    WIN32_FIND_DATAW found{};
    const utils::UniqueFind search(FindFirstFileW(pattern.c_str(), &found));
    if (!search) {
        return 0;
    }
    std::size_t removed = 0;
    do {
        const ULONGLONG written =
            (static_cast<ULONGLONG>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || written + kRecent > nowTicks) {
            continue;
        }
        // A file still being written is open without sharing and stays.
        if (DeleteFileW((folder + L"\\" + found.cFileName).c_str())) {
            ++removed;
        }
    } while (FindNextFileW(search.Get(), &found));
    return removed;
}

} // namespace json
