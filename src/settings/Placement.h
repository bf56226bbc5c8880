#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace settings {

// A window placement as 88 hexadecimal digits, the 44 bytes of the record in
// memory order, high nibble first.
std::wstring PlacementToText(const WINDOWPLACEMENT& placement);

// Either case is accepted and any other character counts as 0; text that is
// not exactly 88 characters long gives an all-zero placement.
WINDOWPLACEMENT PlacementFromText(std::wstring_view text);

} // namespace settings
