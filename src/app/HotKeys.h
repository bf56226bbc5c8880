#pragma once
#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "settings/Settings.h"

namespace app {

// What a hot key asks for, in the order the settings are matched.
enum class HotKeyAction {
    None,
    MainWindow,
    PopupWindow,
    WebSearch,
    ListenText,
    CopyTranslation,
    ReplaceSelection,
    TranslateRegion,
    TranslatePicture,
};

// The value of a press as WM_HOTKEY reports it (modifiers in the low word of
// lParam, the key in the high word). A modifier key pressed alone counts as
// that modifier with no key, which is how such hot keys are stored.
[[nodiscard]] uint16_t PressedHotKeyValue(LPARAM lParam);

// The eight hot keys of the settings, registered with the system for one window.
// A hot key of a modifier alone (Ctrl pressed twice) is not one the system
// reports, so it is watched in the raw keyboard input instead: the modifier
// pressed and released with no other key between counts as one press.
// User-interface thread only.
class HotKeys {
public:
    HotKeys() = default;
    HotKeys(const HotKeys&) = delete;
    HotKeys& operator=(const HotKeys&) = delete;

    // Unregisters every hot key this object registered; then, when `on` and
    // EnableHotKeys, registers the settings' hot keys. One the system refuses
    // (taken by another program, or set twice) is skipped.
    void Register(HWND window, bool on, const settings::Settings& settings);

    // The action of a press, matched against the settings in their order. A
    // double-press setting matches only the second of two presses within
    // `doubleClickTime`; the first one is remembered (one memory for all).
    [[nodiscard]] HotKeyAction Match(uint16_t pressed, const settings::Settings& settings, DWORD now,
                                     DWORD doubleClickTime);

    // One key of the raw keyboard input; when it completes the press of a
    // watched modifier, the press as WM_HOTKEY would report it (modifier flag
    // in the low word, key in the high word).
    [[nodiscard]] std::optional<LPARAM> OnRawKeyboard(USHORT virtualKey, bool keyUp);

    [[nodiscard]] const std::vector<int>& Registered() const { return registered_; }
    // The modifier keys watched in the raw input (VK_CONTROL and the like).
    [[nodiscard]] const std::vector<USHORT>& WatchedModifiers() const { return watched_; }

private:
    void StopWatching();

    HWND window_ = nullptr;
    std::vector<int> registered_;
    std::vector<USHORT> watched_;
    bool rawKeyboard_ = false;
    // The modifier pressed with nothing else so far; 0 when none.
    USHORT alone_ = 0;
    DWORD lastPress_ = 0;
};

} // namespace app
