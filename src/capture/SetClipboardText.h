#pragma once
#include <windows.h>

#include <string_view>

namespace capture {

// Replaces the clipboard's contents with a plain text, as Unicode text and in
// the system's ANSI code page, `owner` becoming the clipboard owner. True when
// the ANSI copy was stored.
[[nodiscard]] bool SetClipboardText(std::wstring_view text, HWND owner);

} // namespace capture
