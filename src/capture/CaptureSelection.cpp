#include "capture/CaptureSelection.h"

#include <algorithm>

#include "capture/MakeKeyInput.h"

namespace capture {

namespace {

constexpr DWORD kModifierPoll = 5;
constexpr DWORD kFirstPause = 4;
constexpr DWORD kFirstBackoff = 8;
constexpr DWORD kBackoffEnd = 320;
constexpr wchar_t kReplacementCharacter = 0xFFFD;

// Runs `attempt` after 4 ms, then after each step of the back-off, until it
// succeeds; false when the schedule ran out.
template <typename Attempt> bool WithBackoff(Attempt attempt) {
    Sleep(kFirstPause);
    if (attempt()) {
        return true;
    }
    for (DWORD pause = kFirstBackoff; pause < kBackoffEnd; pause *= 2) {
        Sleep(pause);
        if (attempt()) {
            return true;
        }
    }
    return false;
}

bool IsKeyDown(int virtualKey) {
    return (static_cast<USHORT>(GetKeyState(virtualKey)) >> 8) != 0;
}

std::wstring TextOfBlock(const wchar_t* characters, size_t count) {
    // A program closes the text with a zero and may pad the block with more;
    // the text ends at the last zero, and the run of zeros before it goes too.
    size_t end = count;
    for (size_t i = count; i > 0; --i) {
        if (characters[i - 1] == L'\0') {
            end = i - 1;
            while (end > 0 && characters[end - 1] == L'\0') {
                --end;
            }
            break;
        }
    }
    std::wstring text(characters, std::min(end, kMaxClipboardText));
    std::replace(text.begin(), text.end(), L'\0', kReplacementCharacter);
    return text;
}

} // namespace

bool GetClipboardText(HWND owner, std::wstring& text) {
    text.clear();
    ClipboardSession clipboard;
    if (!clipboard.Open(owner)) {
        return false;
    }
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr) {
        return false;
    }
    const size_t count = GlobalSize(data) / sizeof(wchar_t);
    if (count > 0) {
        if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = TextOfBlock(characters, count);
            GlobalUnlock(data);
        }
    }
    return true;
}

bool WaitForModifierRelease() {
    const ULONGLONG start = GetTickCount64();
    while (IsKeyDown(VK_MENU) || IsKeyDown(VK_SHIFT)) {
        if (GetTickCount64() - start >= kModifierWaitLimit) {
            return false;
        }
        Sleep(kModifierPoll);
    }
    return true;
}

bool WaitForClipboardChange(DWORD sequence) {
    return WithBackoff([sequence] { return GetClipboardSequenceNumber() != sequence; });
}

bool CaptureSelection(ClipboardSnapshot& snapshot, HWND owner, std::wstring& text) {
    text.clear();
    if (!IsWindow(owner) || !SaveClipboard(snapshot, owner)) {
        return false;
    }
    static_cast<void>(WaitForModifierRelease());
    const DWORD sequence = GetClipboardSequenceNumber();
    if (SendKeyChord('C') && WaitForClipboardChange(sequence)) {
        static_cast<void>(WithBackoff([owner, &text] { return GetClipboardText(owner, text); }));
    }
    return RestoreClipboard(snapshot, owner);
}

} // namespace capture
