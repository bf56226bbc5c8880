#include "capture/ReplaceSelection.h"

#include "capture/CaptureSelection.h"
#include "capture/MakeKeyInput.h"
#include "capture/SetClipboardText.h"

namespace capture {

bool ReplaceSelection(ClipboardSnapshot& snapshot, HWND owner, std::wstring_view text) {
    if (!IsWindow(owner) || !SaveClipboard(snapshot, owner)) {
        return false;
    }
    if (SetClipboardText(text, owner)) {
        static_cast<void>(WaitForModifierRelease());
        const DWORD sequence = GetClipboardSequenceNumber();
        // The program reads the clipboard when it pastes; the wait gives it the
        // time to do so before the saved contents return.
        if (SendKeyChord('V')) {
            static_cast<void>(WaitForClipboardChange(sequence));
        }
    }
    return RestoreClipboard(snapshot, owner);
}

} // namespace capture
