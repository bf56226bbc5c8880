#pragma once
#include <cstdint>

namespace settings {

// A hot key as the settings store it: the virtual key in bits 0 to 7 (0 for a
// modifier pressed alone), the modifiers as RegisterHotKey takes them in bits 8
// to 14 (1 Alt, 2 Ctrl, 4 Shift, 8 Win), and bit 15 for a key pressed twice
// within the double-click time. 0 is no hot key.
constexpr uint16_t kHotKeyDoublePress = 0x8000;

constexpr uint16_t MakeHotKeyValue(uint8_t key, uint8_t modifiers, bool doublePress) {
    const auto value = static_cast<uint16_t>((modifiers << 8) | key);
    return doublePress ? static_cast<uint16_t>(value | kHotKeyDoublePress)
                       : static_cast<uint16_t>(value & ~kHotKeyDoublePress);
}

constexpr uint8_t HotKeyKey(uint16_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}
// Bits 8 to 14, shifted down.
constexpr uint8_t HotKeyModifiers(uint16_t value) {
    return static_cast<uint8_t>((value >> 8) & 0x7F);
}
constexpr bool IsDoublePress(uint16_t value) {
    return (value & kHotKeyDoublePress) != 0;
}

} // namespace settings
