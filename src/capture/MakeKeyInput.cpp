/*
 * Fills keyboard input records from a virtual key or a scan code, and sends four of them as one
 * Ctrl chord.
 */
#include "capture/MakeKeyInput.h"

#include <iterator>

namespace capture {

void MakeKeyInput(INPUT& record, bool scanMode, WORD code, bool keyUp) {
    record = INPUT{};
    record.type = INPUT_KEYBOARD;
    // A zero time lets the system stamp the event itself.
    record.ki.time = 0;
    record.ki.dwExtraInfo = 0;
    if (scanMode) {
        record.ki.wVk = 0;
        record.ki.wScan = code;
        record.ki.dwFlags = KEYEVENTF_SCANCODE;
    } else {
        record.ki.wVk = code;
        record.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
        // For example, 0xE025 has the high byte 0xE0 and sets the flag; 0x0025 does not.
        record.ki.dwFlags = (code >> 8) == 0xE0 ? KEYEVENTF_EXTENDEDKEY : 0;
    }
    if (keyUp) {
        record.ki.dwFlags |= KEYEVENTF_KEYUP;
    }
}

bool SendKeyChord(WORD virtualKey) {
    INPUT records[4];
    MakeKeyInput(records[0], false, VK_CONTROL, false);
    MakeKeyInput(records[1], false, virtualKey, false);
    MakeKeyInput(records[2], false, virtualKey, true);
    MakeKeyInput(records[3], false, VK_CONTROL, true);
    // A single call keeps other input from slipping in between Ctrl down and Ctrl up.
    return SendInput(static_cast<UINT>(std::size(records)), records, sizeof(INPUT)) == std::size(records);
}

} // namespace capture
