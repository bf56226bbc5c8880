#pragma once
#include <windows.h>

namespace controls {

// The program's own look over standard controls, given by subclassing, each
// skin keeping its record in a window property of its name: "TEDIT" (a flat
// border with a focus line for edit-like controls), "TBUTTON" (drawn push
// buttons) and "TCOMBOBOX" (a flat border for combo boxes).
enum class ControlSkin { Edit, Button, Combo };

// Puts the skin on the control, in place of one of that kind it already has; false when it cannot be attached.
[[nodiscard]] bool AttachControlSkin(HWND control, ControlSkin skin);
// Takes that skin off the control; nothing happens when it has none.
void DetachControlSkin(HWND control, ControlSkin skin);

} // namespace controls
