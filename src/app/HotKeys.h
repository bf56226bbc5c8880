#pragma once
#include <windows.h>

#include <cstdint>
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
};

// The value of a press as WM_HOTKEY reports it (modifiers in the low word of
// lParam, the key in the high word). A modifier key pressed alone counts as
// that modifier with no key, which is how such hot keys are stored.
[[nodiscard]] uint16_t PressedHotKeyValue(LPARAM lParam);

// The six hot keys of the settings, registered with the system for one window.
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

    [[nodiscard]] const std::vector<int>& Registered() const { return registered_; }

private:
    HWND window_ = nullptr;
    std::vector<int> registered_;
    DWORD lastPress_ = 0;
};

} // namespace app
