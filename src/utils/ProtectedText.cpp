/*
 * Encrypts text with the Windows data protection API and carries the result as Base64. ProtectText
 * encrypts the UTF-16 bytes and then encodes the blob; UnprotectText decodes and decrypts in the
 * reverse order. The system allocates both output blobs, and an owner in each function frees them
 * on every path after a successful call.
 */
#include "utils/ProtectedText.h"

#include <windows.h>
#include <wincrypt.h>

#include <algorithm>
#include <vector>

#include "utils/UniqueHandle.h"

namespace utils {

namespace {

bool ToBase64(const DATA_BLOB& data, std::wstring& text) {
    constexpr DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    // This call only asks for the size, which includes the terminating zero. The second call
    // reports the length without it, hence the trimming afterwards.
    if (!CryptBinaryToStringW(data.pbData, data.cbData, flags, nullptr, &length) || length == 0) {
        return false;
    }
    std::wstring encoded(length, L'\0');
    if (!CryptBinaryToStringW(data.pbData, data.cbData, flags, encoded.data(), &length)) {
        return false;
    }
    encoded.resize(std::min<size_t>(length, encoded.size()));
    while (!encoded.empty() && (encoded.back() == L'\0' || encoded.back() == L'\r' || encoded.back() == L'\n')) {
        encoded.pop_back();
    }
    text = std::move(encoded);
    return !text.empty();
}

bool FromBase64(std::wstring_view text, std::vector<BYTE>& bytes) {
    const DWORD length = static_cast<DWORD>(text.size());
    DWORD size = 0;
    if (!CryptStringToBinaryW(text.data(), length, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr) ||
        size == 0) {
        return false;
    }
    bytes.resize(size);
    if (!CryptStringToBinaryW(text.data(), length, CRYPT_STRING_BASE64, bytes.data(), &size, nullptr, nullptr)) {
        return false;
    }
    // The first size is what the decoder asked for; the second call sets it to the bytes really
    // written.
    bytes.resize(size);
    return true;
}

} // namespace

bool ProtectText(std::wstring_view text, std::wstring& protectedText) {
    protectedText.clear();
    DATA_BLOB in{static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                 reinterpret_cast<BYTE*>(const_cast<wchar_t*>(text.data()))};
    DATA_BLOB out{};
    // With this flag the call fails instead of showing a prompt. The entropy argument is null here
    // and must be the same in UnprotectText, or stored text could no longer be decrypted.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return false;
    }
    const UniqueLocalMemory owner(out.pbData);
    return ToBase64(out, protectedText);
}

bool UnprotectText(std::wstring_view protectedText, std::wstring& text) {
    std::vector<BYTE> bytes;
    if (protectedText.empty() || !FromBase64(protectedText, bytes)) {
        return false;
    }
    DATA_BLOB in{static_cast<DWORD>(bytes.size()), bytes.data()};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return false;
    }
    const UniqueLocalMemory owner(out.pbData);
    // Declared after the owner, so the clear text is wiped before the memory goes back.
    const ScopeExit wipe([&out] { SecureZeroMemory(out.pbData, out.cbData); });
    // Whole UTF-16 units take two bytes each, so an odd count, such as 5, cannot have come from
    // ProtectText.
    if (out.cbData % sizeof(wchar_t) != 0) {
        return false;
    }
    text.assign(reinterpret_cast<const wchar_t*>(out.pbData), out.cbData / sizeof(wchar_t));
    return true;
}

} // namespace utils
