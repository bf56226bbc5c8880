#pragma once
#include <windows.h>

#include <string>

#include "ui/WindowImpl.h"

namespace windows {

// Sent by the capture button to its dialog while the cursor passes over a window, without parameters: the
// dialog reads the window's class and program from the button (CapturedClass, CapturedProgram).
constexpr UINT UWM_CAPTURE_REPORT = WM_APP + 0x61;

// The cross-hair button of the exception editor: pressed and dragged over any window, it frames that window
// and reports its class and program to the dialog until the button is released.
class InfoCaptureButton final : public ui::WindowImpl {
public:
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Inverts a frame just inside the window's edge; a second call restores it.
    static void HighlightWindow(HWND window);

    // Between the press and the release (or the capture taken away).
    [[nodiscard]] bool IsCapturing() const { return capturing_; }
    // The window framed now; null when none is.
    [[nodiscard]] HWND Highlighted() const { return highlighted_; }

    // What the last report was about.
    [[nodiscard]] const std::wstring& CapturedClass() const { return capturedClass_; }
    [[nodiscard]] const std::wstring& CapturedProgram() const { return capturedProgram_; }

private:
    void OnMouseMove();
    // Erases the frame and puts the cursor back; `release` gives the mouse capture up, unless
    // another window already took it.
    void EndCapture(bool release);

    bool capturing_ = false;
    HWND highlighted_ = nullptr;       // not owned: a window of any program
    HCURSOR previousCursor_ = nullptr; // not owned: the cursor shown before the capture
    std::wstring capturedClass_;
    std::wstring capturedProgram_;
};

} // namespace windows
