#pragma once
// Reading the selection of another program: the clipboard is saved, Ctrl+C is
// sent to the program with the keyboard focus, the copied text is read and the
// saved clipboard is put back. Runs on the worker thread, which it blocks while
// it waits.
#include <windows.h>

#include <string>

#include "capture/ClipboardSnapshot.h"

namespace capture {

// The most characters taken from the clipboard, as in any text field.
constexpr size_t kMaxClipboardText = 1024000;

// The longest wait for the modifiers to be released before a keystroke goes
// out anyway, so that a key the system believes stuck cannot hold the worker.
constexpr DWORD kModifierWaitLimit = 2000;

// The clipboard's Unicode text. It ends at the last zero character of the
// block (the zeros that close it dropped); a zero character before that
// becomes U+FFFD, and the text is cut to kMaxClipboardText characters. True
// when the clipboard holds Unicode text, also when it is empty.
[[nodiscard]] bool GetClipboardText(HWND owner, std::wstring& text);

// Waits while a modifier (Alt, Shift, Ctrl or a Windows key) is down, for the
// calling thread or on the keyboard, so that the keystroke about to be sent is
// not read as another chord, for at most kModifierWaitLimit milliseconds. True
// when all were (or became) released; false when the wait ran out.
bool WaitForModifierRelease();

// The longest wait for a copy or a paste to reach the clipboard: 508 ms, the
// span of the earlier back-off schedule (4 ms, then 8 ms doubling to 256 ms).
constexpr DWORD kClipboardWaitLimit = 508;

// Waits for the clipboard's sequence number to move on from `sequence`, for at
// most kClipboardWaitLimit, looking at it every millisecond while the thread's
// queue is served. True when it changed.
[[nodiscard]] bool WaitForClipboardChange(DWORD sequence);

// Copies the selection of the program whose window `owner` has the keyboard
// focus. True when the clipboard was saved and put back; `text` is empty when
// the program copied nothing. No keystroke is sent when the clipboard cannot
// be saved.
[[nodiscard]] bool CaptureSelection(ClipboardSnapshot& snapshot, HWND owner, std::wstring& text);

} // namespace capture
