#include "json/TextFile.h"

#include <windows.h>

#include "utils/TextConversion.h"
#include "utils/UniqueHandle.h"

#include <algorithm>
#include <string>

namespace json {

namespace {

// UTF-16 code units from `bytes`, up to the end or the first zero unit.
std::wstring Utf16Units(const unsigned char* bytes, size_t size, bool bigEndian) {
    std::wstring text;
    text.reserve(size / 2);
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

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

} // namespace

bool ReadTextFile(const std::wstring& path, std::wstring& text, std::size_t maxBytes) {
    text.clear();
    const utils::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > std::min(maxBytes, kMaxTextFileBytes)) {
        return false;
    }
    if (size.QuadPart == 0) {
        return true;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()) {
        return false;
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t count = bytes.size();
    if (count >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF) {
        return utils::Utf8ToWide(bytes.data() + 3, count - 3, text);
    }
    if (count >= 2 && raw[0] == 0xFF && raw[1] == 0xFE) {
        text = Utf16Units(raw + 2, count - 2, false);
        return true;
    }
    if (count >= 2 && raw[0] == 0xFE && raw[1] == 0xFF) {
        text = Utf16Units(raw + 2, count - 2, true);
        return true;
    }
    // Without a mark, the zero high bytes of plain text tell the byte order.
    if (count >= 2 && raw[0] == 0 && raw[1] != 0) {
        text = Utf16Units(raw, count, true);
        return true;
    }
    if (raw[0] == 0 || (count >= 2 && raw[1] == 0)) {
        text = Utf16Units(raw, count, false);
        return true;
    }
    return utils::Utf8ToWide(bytes.data(), count, text);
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
    if (folder.size() >= MAX_PATH - 14 || GetTempFileNameW(folder.c_str(), L"lgt", 0, temporary) == 0) {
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
        DeleteFileW(temporary);
    }
    return ok;
}

} // namespace json
