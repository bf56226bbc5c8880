#include "app/HotKeys.h"

#include <algorithm>
#include <array>
#include <utility>

#include "settings/HotKeyValue.h"

namespace app {
namespace {

// The hot keys in the order they are registered and matched.
std::array<std::pair<uint16_t, HotKeyAction>, 8> HotKeyTable(const settings::Settings& settings) {
    return {{
        {settings.hotKeyMainWindow, HotKeyAction::MainWindow},
        {settings.hotKeyPopupWindow, HotKeyAction::PopupWindow},
        {settings.hotKeyWebSearch, HotKeyAction::WebSearch},
        {settings.hotKeyListenText, HotKeyAction::ListenText},
        {settings.hotKeyCopyTranslation, HotKeyAction::CopyTranslation},
        {settings.hotKeyReplaceSelection, HotKeyAction::ReplaceSelection},
        {settings.hotKeyTranslateRegion, HotKeyAction::TranslateRegion},
        {settings.hotKeyTranslatePicture, HotKeyAction::TranslatePicture},
    }};
}

constexpr USHORT kUsagePageGeneric = 1;
constexpr USHORT kUsageKeyboard = 6;

// The hot key modifier flag of a modifier key; 0 for any other key.
UINT ModifierFlag(USHORT key) {
    switch (key) {
    case VK_SHIFT:
        return MOD_SHIFT;
    case VK_CONTROL:
        return MOD_CONTROL;
    case VK_MENU:
        return MOD_ALT;
    case VK_LWIN:
    case VK_RWIN:
        return MOD_WIN;
    default:
        return 0;
    }
}

// The key that raw input reports for the left or right one of a pair.
USHORT GenericKey(USHORT key) {
    switch (key) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return key;
    }
}

// The key of a modifier-only hot key value.
USHORT ModifierKey(uint16_t value) {
    switch (settings::HotKeyModifiers(value)) {
    case MOD_SHIFT:
        return VK_SHIFT;
    case MOD_CONTROL:
        return VK_CONTROL;
    case MOD_ALT:
        return VK_MENU;
    case MOD_WIN:
        return VK_LWIN;
    default:
        return 0;
    }
}

} // namespace

uint16_t PressedHotKeyValue(LPARAM lParam) {
    UINT modifiers = LOWORD(lParam);
    UINT key = HIWORD(lParam);
    switch (key) {
    case VK_SHIFT:
        modifiers = MOD_SHIFT;
        key = 0;
        break;
    case VK_CONTROL:
        modifiers = MOD_CONTROL;
        key = 0;
        break;
    case VK_MENU:
        modifiers = MOD_ALT;
        key = 0;
        break;
    case VK_LWIN:
    case VK_RWIN:
        modifiers = MOD_WIN;
        key = 0;
        break;
    default:
        break;
    }
    // Ctrl+Alt+T has the flags 3 and the key 0x54, which gives 0x0354; Ctrl alone gives 0x0200.
    // The mask keeps bit 15 clear, so a press never looks like a double-press setting.
    return static_cast<uint16_t>(((modifiers << 8) & 0x7FFF) | (key & 0xFF));
}

void HotKeys::StopWatching() {
    if (rawKeyboard_) {
        RAWINPUTDEVICE device{kUsagePageGeneric, kUsageKeyboard, RIDEV_REMOVE, nullptr};
        RegisterRawInputDevices(&device, 1, sizeof(device));
        rawKeyboard_ = false;
    }
    watched_.clear();
    alone_ = 0;
}

void HotKeys::Register(HWND window, bool on, const settings::Settings& settings) {
    // Must run before window_ is replaced: a hot key can be unregistered only with the window and
    // id it was registered under.
    for (const int id : registered_) {
        UnregisterHotKey(window_, id);
    }
    registered_.clear();
    StopWatching();
    window_ = window;
    if (!on || !settings.enableHotKeys) {
        return;
    }
    for (const auto& [value, action] : HotKeyTable(settings)) {
        if (value == 0) {
            continue;
        }
        if (settings::HotKeyKey(value) == 0) {
            const USHORT key = ModifierKey(value);
            // A modifier used by several settings is watched once. Several modifiers without a key
            // make ModifierKey return 0, and nothing is watched for them.
            if (key != 0 && std::find(watched_.begin(), watched_.end(), key) == watched_.end()) {
                watched_.push_back(key);
            }
            continue;
        }
        // A double press is registered as its single press; the second press is told apart when it arrives.
        if (RegisterHotKey(window, value, settings::HotKeyModifiers(value), settings::HotKeyKey(value))) {
            registered_.push_back(value);
        }
    }
    if (!watched_.empty()) {
        RAWINPUTDEVICE device{kUsagePageGeneric, kUsageKeyboard, RIDEV_INPUTSINK, window};
        rawKeyboard_ = RegisterRawInputDevices(&device, 1, sizeof(device)) != FALSE;
        // With an empty list OnRawKeyboard reports no press.
        if (!rawKeyboard_) {
            watched_.clear();
        }
    }
}

std::optional<LPARAM> HotKeys::OnRawKeyboard(USHORT virtualKey, bool keyUp) {
    USHORT key = GenericKey(virtualKey);
    if (key == VK_RWIN) {
        key = VK_LWIN;
    }
    const bool watched = std::find(watched_.begin(), watched_.end(), key) != watched_.end();
    if (!keyUp) {
        // A repeat of the held modifier keeps it alone; any other key spoils it.
        if (alone_ != key) {
            // Only a watched key that goes down while alone_ is 0 becomes the candidate. For
            // Ctrl+C, Ctrl sets alone_, C resets it to 0, and the release of Ctrl then reports
            // nothing; Ctrl down and up by itself reports a press.
            alone_ = alone_ == 0 && watched ? key : 0;
        }
        return std::nullopt;
    }
    const bool press = alone_ == key && watched;
    alone_ = 0;
    if (!press) {
        return std::nullopt;
    }
    return MAKELPARAM(ModifierFlag(key), key);
}

HotKeyAction HotKeys::Match(uint16_t pressed, const settings::Settings& settings, DWORD now, DWORD doubleClickTime) {
    for (const auto& [value, action] : HotKeyTable(settings)) {
        if (value == 0) {
            continue;
        }
        if (!settings::IsDoublePress(value)) {
            if (value == pressed) {
                return action;
            }
            continue;
        }
        if ((value & 0x7FFF) != (pressed & 0x7FFF)) {
            continue;
        }
        // With a limit of 500 ms, presses at 1000 and 1300 are 300 apart and match. Clearing the
        // memory makes a third press start a new pair. The unsigned difference stays right when
        // the tick count wraps.
        if (lastPress_ != 0 && now - lastPress_ < doubleClickTime) {
            lastPress_ = 0;
            return action;
        }
        // The loop goes on after remembering the press, so a later setting with the same keys as a
        // single press can still match.
        lastPress_ = now;
    }
    return HotKeyAction::None;
}

} // namespace app
