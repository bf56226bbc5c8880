#pragma once
// The private messages of the application window and the codes they carry.
// The numbers are fixed. None of them carries an address: a posted parameter
// can come from any program.
#include <windows.h>

namespace utils {

// Mouse tracker: a selection was made by dragging (posted, no parameters).
constexpr UINT UWM_SELECTION_DRAGGED = WM_USER + 100; // 1124
// Mouse tracker: a word was selected by a double click (posted, no parameters).
constexpr UINT UWM_SELECTION_DOUBLE_CLICKED = WM_USER + 105; // 1129
// Media framework: the audio player has events to drain (posted, no parameters).
constexpr UINT UWM_AUDIO_EVENT = WM_USER + 110; // 1134
// Spell checker: a check of the field's text ended; the field reads the results (posted, no parameters).
constexpr UINT UWM_SPELL_RESULTS = WM_USER + 115; // 1139
// Completion list: to the list's popup (commit the selection) and to the text field, which reads the chosen text
// from its list (sent, no parameters). Outside the WM_USER range, which the rich edit class uses for its own.
constexpr UINT UWM_SUGGESTION_CHOSEN = WM_APP + 0x20; // 32800
// Options pages: settings changed (sent; wParam a SettingsChange code, lParam flags).
constexpr UINT UWM_SETTINGS_CHANGED = WM_USER + 130; // 1154
// Hot-key fields: wParam TRUE while one has the keyboard focus, so the program's own hot keys are given up and
// can be typed into it; FALSE when it loses the focus (sent).
constexpr UINT UWM_SUSPEND_HOTKEYS = WM_USER + 132; // 1156
// Shell: tray icon notification (lParam the mouse message).
constexpr UINT UWM_TRAY_NOTIFY = WM_USER + 140; // 1164
// Anyone (the tests among them): 1 when the worker is idle, 0 when it is busy (sent).
constexpr UINT UWM_QUERY_IDLE = WM_USER + 301; // 1325
// Text fields' context menu: web search of the selection (posted).
constexpr UINT UWM_WEB_SEARCH_SELECTION = WM_USER + 305; // 1329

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

// The registered class name of the application window; a second copy finds the
// first one by it.
constexpr const wchar_t* kApplicationWindowClass = L"Linguarist_ApplicationWindow";

// The message number the system assigned to "TaskbarCreated"; 0 until registered.
UINT TaskbarCreatedMessage();
void SetTaskbarCreatedMessage(UINT message);

} // namespace utils
