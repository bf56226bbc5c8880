#pragma once
#include <windows.h>

#include "ui/WindowImpl.h"

namespace windows {

// Sent by the capture button to its dialog while the cursor passes over a window: wParam the window class name,
// lParam the program name, both const wchar_t* valid while the message is handled.
constexpr UINT UWM_CAPTURE_REPORT = WM_APP + 0x61;

// The cross-hair button of the exception editor: pressed and dragged over any window, it frames that window
// and reports its class and program to the dialog until the button is released.
class InfoCaptureButton final : public ui::WindowImpl {
public:
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Inverts a frame just inside the window's edge; a second call restores it.
    static void HighlightWindow(HWND window);

private:
    void OnMouseMove();
    void EndCapture();

    bool capturing_ = false;
    HWND highlighted_ = nullptr; // not owned: a window of any program
    HCURSOR previousCursor_ = nullptr;
};

} // namespace windows
