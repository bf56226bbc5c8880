#pragma once
#include <windows.h>

namespace windows {

// The colours the popup and the icon strip draw with. Process-wide: the
// application window copies them from the settings when it applies them and
// when the user changes them.
struct PopupColours {
    COLORREF back = RGB(248, 248, 248);
    COLORREF text = RGB(51, 51, 51);
    COLORREF frame = RGB(204, 204, 204);
};

// User-interface thread only.
const PopupColours& GetPopupColours();
void SetPopupColours(const PopupColours& colours);

} // namespace windows
