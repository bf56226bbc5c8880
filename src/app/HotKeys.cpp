#include "app/HotKeys.h"

#include <array>
#include <utility>

#include "settings/HotKeyValue.h"

namespace app {
namespace {

// The hot keys in the order they are registered and matched.
std::array<std::pair<uint16_t, HotKeyAction>, 6> HotKeyTable(const settings::Settings& settings) {
    return {{
        {settings.hotKeyMainWindow, HotKeyAction::MainWindow},
        {settings.hotKeyPopupWindow, HotKeyAction::PopupWindow},
        {settings.hotKeyWebSearch, HotKeyAction::WebSearch},
        {settings.hotKeyListenText, HotKeyAction::ListenText},
        {settings.hotKeyCopyTranslation, HotKeyAction::CopyTranslation},
        {settings.hotKeyReplaceSelection, HotKeyAction::ReplaceSelection},
    }};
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
    return static_cast<uint16_t>(((modifiers << 8) & 0x7FFF) | (key & 0xFF));
}

void HotKeys::Register(HWND window, bool on, const settings::Settings& settings) {
    for (const int id : registered_) {
        UnregisterHotKey(window_, id);
    }
    registered_.clear();
    window_ = window;
    if (!on || !settings.enableHotKeys) {
        return;
    }
    for (const auto& [value, action] : HotKeyTable(settings)) {
        if (value == 0) {
            continue;
        }
        // A double press is registered as its single press; the second press is told apart when it arrives.
        if (RegisterHotKey(window, value, settings::HotKeyModifiers(value), settings::HotKeyKey(value))) {
            registered_.push_back(value);
        }
    }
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
        if (lastPress_ != 0 && now - lastPress_ < doubleClickTime) {
            lastPress_ = 0;
            return action;
        }
        lastPress_ = now;
    }
    return HotKeyAction::None;
}

} // namespace app
