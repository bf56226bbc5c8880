#pragma once
#include <windows.h>

#include "ui/WindowImpl.h"

// What the gallery's pages share: a window on the dialog face that creates its
// controls, lays them out when sized and ends the program when closed.
class GalleryPage : public ui::WindowImpl {
public:
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Creates the page as a top-level window of `width` by `height` at 96 dots per inch, scaled to the
    // display, and runs its message loop; the program's exit code.
    int Run(const wchar_t* className, const wchar_t* title, int width, int height);

    // The pages are given the program's window style once created.
    static inline bool styled = false;

protected:
    virtual void OnCreate() = 0;
    virtual void Layout(int width, int height) = 0;

    int Scaled(int pixels) const { return MulDiv(pixels, dpi_, USER_DEFAULT_SCREEN_DPI); }
    // A child control with the shared text font, created at `width` by `height` (unscaled pixels).
    HWND Child(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle = 0, int id = 0, int width = 0,
               int height = 0);

private:
    int dpi_ = USER_DEFAULT_SCREEN_DPI;
};
