#pragma once
#include <windows.h>

#include <string_view>

#include "capture/ClipboardSnapshot.h"

namespace capture {

// Pastes `text` over the selection of the program with the keyboard focus: the
// clipboard is saved, holds the text while Ctrl+V is sent, and is put back
// afterwards, also when the paste could not be sent. True when the clipboard
// was saved and put back. Runs on the worker thread.
[[nodiscard]] bool ReplaceSelection(ClipboardSnapshot& snapshot, HWND owner, std::wstring_view text);

} // namespace capture
