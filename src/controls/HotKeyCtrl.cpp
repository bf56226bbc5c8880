#include "controls/HotKeyCtrl.h"

#include <commctrl.h>

#include "controls/HotKeyText.h"
#include "settings/HotKeyValue.h"
#include "ui/Fonts.h"

namespace controls {
namespace {

constexpr UINT_PTR kSubclassId = 0x484B; // "HK"
constexpr UINT_PTR kSecondPressTimer = 1;
// Any free id serves for the registration test; it is released at once.
constexpr int kTestHotKeyId = 0xBFF0;

bool IsDown(int key) {
    return (static_cast<USHORT>(GetKeyState(key)) & 0x8000) != 0;
}

bool IsModifierKey(WPARAM key) {
    switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
        return true;
    default:
        return false;
    }
}

uint16_t Candidate(WPARAM key) {
    uint8_t modifiers = 0;
    if (key == VK_CONTROL || IsDown(VK_CONTROL)) {
        modifiers |= MOD_CONTROL;
    }
    if (key == VK_SHIFT || IsDown(VK_SHIFT)) {
        modifiers |= MOD_SHIFT;
    }
    if (key == VK_MENU || IsDown(VK_MENU)) {
        modifiers |= MOD_ALT;
    }
    if (key == VK_LWIN || key == VK_RWIN || IsDown(VK_LWIN) || IsDown(VK_RWIN)) {
        modifiers |= MOD_WIN;
    }
    const auto virtualKey = static_cast<uint8_t>(IsModifierKey(key) ? 0 : key);
    return settings::MakeHotKeyValue(virtualKey, modifiers, false);
}

UINT RegistrationModifiers(uint8_t modifiers) {
    // The settings' modifier bits are RegisterHotKey's.
    return modifiers | MOD_NOREPEAT;
}

} // namespace

HotKeyCtrl::~HotKeyCtrl() {
    Detach();
}

bool HotKeyCtrl::Attach(HWND edit, HWND hotKeyOwner) {
    Detach();
    hotKeyOwner_ = hotKeyOwner;
    if (edit == nullptr ||
        !SetWindowSubclass(edit, &HotKeyCtrl::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    edit_ = edit;
    font_ = reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0));
    Show();
    return true;
}

void HotKeyCtrl::Detach() {
    if (edit_ == nullptr) {
        return;
    }
    KillTimer(edit_, kSecondPressTimer);
    SuspendOwnerHotKeys(false);
    RemoveWindowSubclass(edit_, &HotKeyCtrl::SubclassProc, kSubclassId);
    // The stand-in goes with this object; the control may outlive it.
    if (standIn_ && reinterpret_cast<HFONT>(SendMessageW(edit_, WM_GETFONT, 0, 0)) == standIn_.Get()) {
        SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    edit_ = nullptr;
    secondPress_ = false;
}

void HotKeyCtrl::SetValue(uint16_t value) {
    value_ = value;
    if (edit_ != nullptr) {
        Show();
    }
}

LRESULT CALLBACK HotKeyCtrl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR data) {
    auto* self = reinterpret_cast<HotKeyCtrl*>(data);
    bool handled = false;
    const LRESULT result = self->OnMessage(message, wParam, lParam, handled);
    if (message == WM_NCDESTROY) {
        // The control goes first: nothing may reach it afterwards.
        self->Detach();
    }
    return handled ? result : DefSubclassProc(window, message, wParam, lParam);
}

LRESULT HotKeyCtrl::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Bit 30: the key was already down, an auto-repeat.
        if ((lParam & (1 << 30)) == 0) {
            Capture(wParam);
        }
        handled = true;
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!IsModifierKey(wParam) && wParam != lastDown_ && IsModifierKey(lastDown_) && value_ != 0 &&
            settings::HotKeyKey(value_) == 0) {
            // A key comes up that never went down here, after the modifiers:
            // the system gave its press to the program holding the combination,
            // which may come up after the modifiers have been tested alone.
            released_ = true;
            value_ = 0;
            Show();
        } else {
            TestRegistration(wParam);
        }
        handled = true;
        return 0;
    case WM_SETFOCUS:
        lastDown_ = 0;
        SuspendOwnerHotKeys(true);
        return 0;
    case WM_KILLFOCUS:
        SuspendOwnerHotKeys(false);
        return 0;
    case WM_TIMER:
        if (wParam != kSecondPressTimer) {
            return 0;
        }
        secondPress_ = false;
        KillTimer(edit_, kSecondPressTimer);
        handled = true;
        return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
        handled = true;
        return 0;
    default:
        return 0;
    }
}

void HotKeyCtrl::Capture(WPARAM key) {
    released_ = false;
    lastDown_ = key;
    if (key == VK_BACK || key == VK_RETURN || key == VK_ESCAPE || key == VK_DELETE) {
        value_ = 0;
    } else {
        const uint16_t candidate = Candidate(key);
        if (secondPress_ && candidate == value_) {
            value_ = static_cast<uint16_t>(value_ | settings::kHotKeyDoublePress);
            KillTimer(edit_, kSecondPressTimer);
        } else {
            value_ = candidate;
        }
    }
    Show();
    SetTimer(edit_, kSecondPressTimer, GetDoubleClickTime(), nullptr);
    secondPress_ = true;
}

void HotKeyCtrl::TestRegistration(WPARAM key) {
    if (released_) {
        return;
    }
    released_ = true;
    if (value_ == 0) {
        return;
    }
    // A key let go first is tested with the modifiers still down: its press
    // may never have reached the field, taken by the program that holds the
    // combination. A modifier let go first tests the value instead, so a user
    // who releases Ctrl before T still learns that Ctrl+Shift+T is taken.
    const uint16_t tested = IsModifierKey(key) ? value_ : Candidate(key);
    const UINT modifiers = RegistrationModifiers(settings::HotKeyModifiers(tested));
    if (RegisterHotKey(nullptr, kTestHotKeyId, modifiers, settings::HotKeyKey(tested))) {
        UnregisterHotKey(nullptr, kTestHotKeyId);
        return;
    }
    value_ = 0;
    Show();
}

void HotKeyCtrl::SuspendOwnerHotKeys(bool suspend) {
    if (hotKeyOwner_ == nullptr || suspend == ownerSuspended_) {
        return;
    }
    ownerSuspended_ = suspend;
    SendMessageW(hotKeyOwner_, controls::UWM_SUSPEND_HOTKEYS, suspend ? TRUE : FALSE, 0);
}

void HotKeyCtrl::Show() {
    const std::wstring text = HotKeyText(value_);
    // Under Wine an edit draws only its own font's glyphs: the Chinese "None" on a Latin system needs
    // another face.
    const HFONT wanted = ui::FontShowing(font_, text, standIn_);
    if (reinterpret_cast<HFONT>(SendMessageW(edit_, WM_GETFONT, 0, 0)) != wanted) {
        SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(wanted), FALSE);
    }
    SetWindowTextW(edit_, text.c_str());
    const auto end = static_cast<LPARAM>(text.size());
    SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(end), end);
}

} // namespace controls
