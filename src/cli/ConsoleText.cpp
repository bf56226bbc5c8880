/*
 * Moves text between the program and its standard handles, choosing the path by what the handle
 * is. A console is written and read as UTF-16 in pieces; a file or pipe carries UTF-8 bytes. Both
 * input paths end in TextFromInput, so typed and redirected text get the same cap and trimming.
 * The functions keep no state between calls and report failure by returning false, possibly after
 * part of the output has been written.
 */
#include "cli/ConsoleText.h"

#include <algorithm>

#include "cli/CommandLine.h"
#include "utils/TextConversion.h"

namespace cli {
namespace {

// GetConsoleMode succeeds only for console handles, which tells a console from a file or a pipe.
bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

bool WriteAll(HANDLE handle, const char* bytes, size_t length) {
    while (length > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, 1u << 20));
        DWORD written = 0;
        // A write may take fewer bytes than asked, so the loop goes on from what was written. A
        // success with zero bytes counts as failure, since the loop would otherwise never end.
        if (!WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        length -= written;
    }
    return true;
}

bool WriteConsoleText(HANDLE handle, std::wstring_view text) {
    // Consoles take limited amounts per call; pieces never split a surrogate pair.
    constexpr size_t kPiece = 8192;
    while (!text.empty()) {
        size_t length = std::min(text.size(), kPiece);
        // If unit 8191 of a longer text is a high surrogate, this piece is 8191 units long and the
        // pair starts the next one.
        if (length < text.size() && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) {
            --length;
        }
        DWORD written = 0;
        if (!WriteConsoleW(handle, text.data(), static_cast<DWORD>(length), &written, nullptr) || written == 0) {
            return false;
        }
        text.remove_prefix(std::min<size_t>(written, text.size()));
    }
    return true;
}

bool ReadConsoleText(HANDLE handle, std::wstring& text) {
    constexpr size_t kLimit = cli::CommandLine::kMaxTextLength + 1;
    std::wstring buffer(4096, L'\0');
    for (;;) {
        DWORD read = 0;
        if (!ReadConsoleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
            return false;
        }
        if (read == 0) {
            return true;
        }
        const std::wstring_view piece(buffer.data(), read);
        // Ctrl+Z ends console input.
        const size_t end = piece.find(L'\x1A');
        // Without Ctrl+Z, `end` is npos and the whole piece is kept. The limit is tested after
        // appending, so the text can pass kLimit by up to 4095 units.
        text.append(piece.substr(0, end));
        if (end != std::wstring_view::npos || text.size() >= kLimit) {
            return true;
        }
    }
}

} // namespace

bool WriteStandardText(DWORD stream, std::wstring_view text) {
    const HANDLE handle = GetStdHandle(stream);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (IsConsole(handle)) {
        return WriteConsoleText(handle, text);
    }
    std::string bytes;
    if (!utils::WideToCodePage(text, CP_UTF8, bytes)) {
        return false;
    }
    return WriteAll(handle, bytes.data(), bytes.size());
}

bool ReadStandardInput(std::wstring& text) {
    text.clear();
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    if (IsConsole(handle)) {
        std::wstring typed;
        if (!ReadConsoleText(handle, typed)) {
            return false;
        }
        std::string bytes;
        if (!utils::WideToCodePage(typed, CP_UTF8, bytes)) {
            return false;
        }
        text = cli::TextFromInput(bytes);
        return true;
    }

    // A UTF-16 unit takes at most three UTF-8 bytes, so this is enough for the
    // capped text, a byte-order mark and a sequence cut at the end.
    constexpr size_t kMaxBytes = cli::CommandLine::kMaxTextLength * 3 + 8;
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < kMaxBytes) {
        DWORD read = 0;
        // The last request shrinks so that kMaxBytes (3072008) is never passed: after 46 full
        // reads, 3014656 bytes, it asks for 57352.
        const DWORD wanted = static_cast<DWORD>(std::min(sizeof(buffer), kMaxBytes - bytes.size()));
        if (!ReadFile(handle, buffer, wanted, &read, nullptr)) {
            // The writer of a pipe closing its end is the end of the input.
            if (GetLastError() == ERROR_BROKEN_PIPE) {
                break;
            }
            return false;
        }
        if (read == 0) {
            break;
        }
        bytes.append(buffer, read);
    }
    text = cli::TextFromInput(bytes);
    return true;
}

} // namespace cli
