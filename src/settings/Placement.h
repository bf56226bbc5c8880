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

// The dots per inch a placement was saved at, from its Dpi key: files of
// earlier versions have none (0), and they were all saved at 96.
[[nodiscard]] int PlacementDpi(int stored);

// A placement saved at `savedDpi` (a Dpi key, as PlacementDpi reads it) as it
// is at `dpi`: the normal rectangle's size is scaled and its top-left corner
// kept, since the screen's pixels stay where they were when only its scale
// changes. A placement never saved stays all zero.
[[nodiscard]] WINDOWPLACEMENT PlacementAtDpi(const WINDOWPLACEMENT& saved, int savedDpi, int dpi);

} // namespace settings
