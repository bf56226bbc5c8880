#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "locale/Locale.h"

namespace controls {

// The name of a virtual key as menus write it, in the words of `texts`: the named keys from the
// locale ("Strg", "Eingabe", "F7", "Num 5"), a character key as the character it types in the
// current keyboard layout, upper-cased ("Q", "Ü"); a key that gives neither has the system's
// name, or else its number ("0xA6").
[[nodiscard]] std::wstring KeyName(uint8_t virtualKey, const locale::Locale& texts);

// What a hot key of the settings' encoding (HotKeyValue.h) reads as wherever one is shown: the
// modifiers and the key joined by "+" ("Ctrl+Shift+Q", "Strg+Umschalt+Q"), a double press in the
// locale's template ("Ctrl twice"), the locale's "None" for 0.
[[nodiscard]] std::wstring HotKeyText(uint16_t value, const locale::Locale& texts = locale::GetLocale());

} // namespace controls
