#pragma once
// The private messages of the application window and the codes they carry.
// Other threads and windows reach the application window only through these,
// so the numbers are fixed.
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
// Completion list: to the list's popup without parameters (commit the selection); to the text field with lParam
// the chosen text, a const wchar_t* valid while the message is handled (sent).
constexpr UINT UWM_SUGGESTION_CHOSEN = WM_USER + 125; // 1149
// Options pages: settings changed (sent; wParam a SettingsChange code, lParam flags).
constexpr UINT UWM_SETTINGS_CHANGED = WM_USER + 130; // 1154
// Hot-key fields: wParam TRUE while one has the keyboard focus, so the program's own hot keys are given up and
// can be typed into it; FALSE when it loses the focus (sent).
constexpr UINT UWM_SUSPEND_HOTKEYS = WM_USER + 132; // 1156
// Worker thread: its status (sent; wParam a WorkerStatus code, lParam its argument).
constexpr UINT UWM_WORKER_STATUS = WM_USER + 135; // 1159
// Shell: tray icon notification (lParam the mouse message).
constexpr UINT UWM_TRAY_NOTIFY = WM_USER + 140; // 1164
// Windows: hand a heap-allocated task (wParam) to the worker, which then owns it (posted).
constexpr UINT UWM_QUEUE_TASK = WM_USER + 300; // 1324
// Windows: 1 when the worker is idle, 0 when it is busy (sent).
constexpr UINT UWM_QUERY_IDLE = WM_USER + 301; // 1325
// Text fields' context menu: web search of the selection (posted).
constexpr UINT UWM_WEB_SEARCH_SELECTION = WM_USER + 305; // 1329
// Main-window translation task: wParam its heap copy of the worker's record, freed by the receiver; lParam the
// task's flags (posted to the main window).
constexpr UINT UWM_MAIN_TRANSLATION_RESULT = WM_USER + 310; // 1334
// Listen task: wParam the result code of the listen operation (posted).
constexpr UINT UWM_LISTEN_RESULT = WM_USER + 315; // 1339
// Icons task: show the mouse-mode icons next to the cursor (posted).
constexpr UINT UWM_SHOW_ICONS = WM_USER + 320; // 1344
// Main-window task: wParam a heap copy of the worker's translation record, freed by the receiver (posted).
constexpr UINT UWM_SHOW_IN_MAIN_WINDOW = WM_USER + 325; // 1349
// Popup task: wParam a heap-allocated result block, freed by the receiver (posted).
constexpr UINT UWM_SHOW_POPUP_RESULT = WM_USER + 330; // 1354
// Web search task: wParam a heap copy of the worker's translation record, freed by the receiver (posted).
constexpr UINT UWM_SHOW_WEB_SEARCH_RESULT = WM_USER + 335; // 1359
// Popup and history window: wParam a heap copy of a translation record to load into the main window, freed by the
// receiver (posted).
constexpr UINT UWM_OPEN_IN_MAIN_WINDOW = WM_USER + 340; // 1364
// Back-translation task: wParam the address of its own record, valid while the message is handled (sent to the
// main window).
constexpr UINT UWM_BACK_TRANSLATION_RESULT = WM_USER + 345; // 1369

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

// wParam of UWM_WORKER_STATUS.
enum WorkerStatus : WPARAM {
    kWorkerReady = 0,       // services loaded, a current service chosen
    kWorkerFailed = 1,      // start-up failed; the worker holds the error text
    kWorkerIdleChanged = 2, // lParam 1 idle, 0 busy
    kWorkerLongBegin = 3,   // a task entered its long phase
    kWorkerLongEnd = 4,     // the long phase ended
};

// The registered class name of the application window; a second copy finds the
// first one by it.
constexpr const wchar_t* kApplicationWindowClass = L"Linguarist_ApplicationWindow";

// The application window's handle, for other threads and objects that post to
// it (tasks, the audio player). Null before it is created and after it is gone.
HWND ApplicationWindowHandle();
void SetApplicationWindowHandle(HWND window);

// The message number the system assigned to "TaskbarCreated"; 0 until registered.
UINT TaskbarCreatedMessage();
void SetTaskbarCreatedMessage(UINT message);

} // namespace utils
