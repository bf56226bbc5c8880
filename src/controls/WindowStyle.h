#pragma once
#include <windows.h>

namespace controls {

// The program's own look over a window and its controls: the frame of
// WindowFrame.h for a captioned dialog, only with the setting EnableWindowStyle,
// and the skins of ControlSkins.h for its controls, buttons and combo boxes only
// where the system draws without visual styles.

// What decides which skins a window gets.
struct StyleChoice {
    bool frame = false;       // the setting EnableWindowStyle
    bool visualStyles = true; // the system draws with visual styles
    bool beforeVista = false; // the system is older than Windows Vista
};

// The choice the running program makes: the setting and the system.
[[nodiscard]] StyleChoice CurrentStyleChoice();

// Styles the window and its controls (children of child dialogs included),
// the frame only when the choice says so; styling twice equals styling once.
// False when the window does not exist.
bool ApplyWindowStyle(HWND window);
bool ApplyWindowStyle(HWND window, const StyleChoice& choice);
// Takes every skin off the window and its controls; false when the window does not exist.
bool RemoveWindowStyle(HWND window);

} // namespace controls
