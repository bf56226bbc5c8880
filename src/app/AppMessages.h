#pragma once
// The application window's own messages. The numbers are fixed; none of them
// carries an address, since a posted parameter can come from any program.
#include <windows.h>

namespace app {

// Mouse tracker: a selection was made by dragging (posted, no parameters).
constexpr UINT UWM_SELECTION_DRAGGED = WM_USER + 100; // 1124
// Mouse tracker: a word was selected by a double click (posted, no parameters).
constexpr UINT UWM_SELECTION_DOUBLE_CLICKED = WM_USER + 105; // 1129
// Shell: tray icon notification (lParam the mouse message).
constexpr UINT UWM_TRAY_NOTIFY = WM_USER + 140; // 1164
// Anyone (the tests among them): 1 when the worker is idle, 0 when it is busy (sent).
constexpr UINT UWM_QUERY_IDLE = WM_USER + 301; // 1325
// Anyone (the tests): one fact of the last picture handed to be read, by wParam (PictureFact) (sent).
constexpr UINT UWM_QUERY_PICTURE = WM_USER + 302; // 1326

// The facts UWM_QUERY_PICTURE answers.
enum PictureFact : WPARAM {
    kPictureCount = 0,  // pictures handed so far in this run
    kPictureFormat = 1, // capture::PictureFormat
    kPictureWidth = 2,  // pixels of a region; 0 for the clipboard's bytes
    kPictureHeight = 3,
    kPictureLeft = 4, // the region on the screen, in screen pixels
    kPictureTop = 5,
    kPictureRight = 6,
    kPictureBottom = 7,
    kPictureBytes = 8,    // the size of its bytes
    kPictureChecksum = 9, // FNV-1a (32 bits) of its bytes; of a region's blue, green and red bytes only
};

// The registered class name of the application window; a second copy finds the first one by it.
constexpr const wchar_t* kApplicationWindowClass = L"Linguarist_ApplicationWindow";

} // namespace app
