#pragma once
#include <windows.h>

namespace controls {

// The bit of a saved placement's flags that marks a window closed while topmost.
constexpr UINT kPlacementTopmost = 16;

// Applies a saved placement (a window's placement setting, saved at `savedDpi`,
// its Dpi setting) at initialisation. Nothing ever saved (all zero): the window
// is centred on the work area of its monitor. Otherwise its size is scaled
// from `savedDpi` to the screen's, a topmost placement makes the window topmost again, and
// the placement is applied as saved, a maximised one shown maximised. A normal
// rectangle that lies partly or wholly off the screen (a monitor removed, the
// screen made smaller, a damaged file) is brought wholly into the work area of
// the nearest monitor.
void RestoreWindowPlacement(HWND window, const WINDOWPLACEMENT& saved, int savedDpi);

// The normal rectangle of a placement (workspace coordinates) as it is when
// its corners lie in the work areas of the monitors; else moved wholly into the
// work area of the monitor nearest its centre, made smaller where it does not
// fit. A rectangle with no width or height takes the window's present size.
[[nodiscard]] RECT NormalRectOnScreen(HWND window, const RECT& normal);

// The window's current placement for its placement setting: a minimised
// window is saved in the normal show state, and the flags are kPlacementTopmost
// for a topmost window, 0 otherwise; `dpi` gets the screen's dots per inch,
// for the placement's Dpi setting. False (and neither is set) when the system
// gives none.
[[nodiscard]] bool SaveWindowPlacement(HWND window, WINDOWPLACEMENT& saved, int& dpi);

} // namespace controls
