#include "capture/CaptureSelection.h"

#include <algorithm>

#include "capture/MakeKeyInput.h"

namespace capture {

namespace {

constexpr DWORD kModifierPoll = 5;
// The waits after a keystroke look at the thread's messages at least this often.
constexpr DWORD kWaitSlice = 1;
// Opening the clipboard is tried again after 4 ms, then 8 ms doubling up to 256 ms.
constexpr DWORD kFirstPause = 4;
constexpr DWORD kFirstBackoff = 8;
constexpr DWORD kBackoffEnd = 320;

ULONGLONG Milliseconds() {
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<ULONGLONG>(counter.QuadPart / (frequency.QuadPart / 1000));
}

// Waits until `done` holds, for at most `limit` milliseconds, looking at this
// thread's message queue all the while. Under Wine the keystrokes a thread
// sends may reach the program with the focus only once that thread looks at
// its queue; with a plain sleep a paste was read after the clipboard had been
// put back, in about half the attempts.
template <typename Done> bool WaitTakingMessages(Done done, DWORD limit) {
    const ULONGLONG start = Milliseconds();
    for (;;) {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        if (done()) {
            return true;
        }
        const ULONGLONG elapsed = Milliseconds() - start;
        if (elapsed >= limit) {
            return false;
        }
        const DWORD left = static_cast<DWORD>(limit - elapsed);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min(left, kWaitSlice), QS_ALLINPUT);
    }
}

// Runs `attempt` at once, then again after 4 ms and after each step of the
// back-off, until it succeeds; false when the schedule ran out.
template <typename Attempt> bool WithBackoff(Attempt attempt) {
    if (attempt()) {
        return true;
    }
    const auto never = [] { return false; };
    static_cast<void>(WaitTakingMessages(never, kFirstPause));
    if (attempt()) {
        return true;
    }
    for (DWORD pause = kFirstBackoff; pause < kBackoffEnd; pause *= 2) {
        static_cast<void>(WaitTakingMessages(never, pause));
        if (attempt()) {
            return true;
        }
    }
    return false;
}

// The thread's own key state, and the keyboard's: a worker thread's own state
// does not follow the keyboard, since it reads no keyboard input.
bool IsKeyDown(int virtualKey) {
    return (static_cast<USHORT>(GetKeyState(virtualKey)) >> 8) != 0 || GetAsyncKeyState(virtualKey) < 0;
}

std::wstring TextOfBlock(const wchar_t* characters, size_t count) {
    // The text ends at its first zero: a program that copies from a reused, larger buffer
    // leaves older characters after it, which are no part of what the user copied.
    const wchar_t* end = std::find(characters, characters + count, L'\0');
    return std::wstring(characters, std::min(static_cast<size_t>(end - characters), kMaxClipboardText));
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
    // Ctrl and the Windows keys too: a user who lets go of Ctrl between the
    // Ctrl and the C of the chord sent below would type a "c" over the selection.
    while (IsKeyDown(VK_MENU) || IsKeyDown(VK_SHIFT) || IsKeyDown(VK_CONTROL) || IsKeyDown(VK_LWIN) ||
           IsKeyDown(VK_RWIN)) {
        if (GetTickCount64() - start >= kModifierWaitLimit) {
            return false;
        }
        Sleep(kModifierPoll);
    }
    return true;
}

bool WaitForClipboardChange(DWORD sequence) {
    return WaitTakingMessages([sequence] { return GetClipboardSequenceNumber() != sequence; }, kClipboardWaitLimit);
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
