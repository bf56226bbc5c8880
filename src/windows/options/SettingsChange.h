#pragma once
// How the options pages tell the application window what they changed.
#include <windows.h>

namespace windows {

// Options pages: settings changed (sent to the application window; wParam a SettingsChange code, lParam flags).
constexpr UINT UWM_SETTINGS_CHANGED = WM_USER + 130; // 1154

// wParam of UWM_SETTINGS_CHANGED: which group of settings the options pages changed.
enum SettingsChange : WPARAM {
    kChangeTextSize = 0,
    kChangeLanguagePair = 1,
    kChangeHistory = 2,
    kChangeConnection = 3,
    kChangeHotKeys = 4,
    kChangeServices = 5,
    kChangeDisabledLanguages = 6,
    kChangePopupColours = 7,
    kChangeWindowStyle = 8,
    kChangeLast = kChangeWindowStyle,
};

// lParam bits of kChangePopupColours.
constexpr LPARAM kPopupColoursApply = 1;   // take the colours of the settings
constexpr LPARAM kPopupColoursPreview = 2; // show the popup as a preview when hidden

} // namespace windows
