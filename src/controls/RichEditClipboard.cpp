#include "controls/RichEditClipboard.h"

#include <richedit.h>

#include <string>

#include "capture/SetClipboardText.h"
#include "controls/RichEditCtrl.h"

namespace controls {

namespace {

// WM_COPY or WM_CUT for a key pressed with the current modifiers, 0 for any other key.
UINT MessageForKey(WPARAM key) {
    const bool control = RichEditCtrl::IsControlDown();
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (control && (key == 'C' || key == VK_INSERT)) {
        return WM_COPY;
    }
    if ((control && key == 'X') || (shift && !control && key == VK_DELETE)) {
        return WM_CUT;
    }
    return 0;
}

} // namespace

void RichEditClipboard::CopySelection(bool cut) {
    const CHARRANGE selection = field_.Selection();
    if (selection.cpMax <= selection.cpMin) {
        return;
    }
    const std::wstring text = field_.GetTextRange(selection.cpMin, selection.cpMax);
    static_cast<void>(capture::SetClipboardText(text, field_.Handle()));
    const bool readOnly = (GetWindowLongW(field_.Handle(), GWL_STYLE) & ES_READONLY) != 0;
    if (cut && !readOnly) {
        SendMessageW(field_.Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    }
}

bool RichEditClipboard::OnKeyDown(WPARAM key) {
    const UINT message = MessageForKey(key);
    if (message == 0) {
        return false;
    }
    SendMessageW(field_.Handle(), message, 0, 0);
    return true;
}

} // namespace controls
