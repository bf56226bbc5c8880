#pragma once
#include <windows.h>

namespace capture {

// Fills a keyboard input record. In virtual-key mode `code` is the virtual key
// (its scan code taken from the system's key mapping, and a high byte of 0xE0
// marking an extended key); in scan-code mode it is the scan code itself.
void MakeKeyInput(INPUT& record, bool scanMode, WORD code, bool keyUp);

// Sends Ctrl with a key: Ctrl down, key down, key up, Ctrl up, in one batch.
// True only when the system inserted all four events.
[[nodiscard]] bool SendKeyChord(WORD virtualKey);

} // namespace capture
