/*
 * Runs a gallery page from window creation to exit. Run reads the screen's dots per inch before
 * creating the window, because creation already delivers WM_CREATE and the derived page's OnCreate
 * and Layout scale their sizes with that value. ProcessMessage passes creation and sizing on to
 * those two methods, and the quit message it posts on WM_DESTROY ends Run's loop.
 */
#include "GalleryPage.h"

#include "controls/WindowStyle.h"
#include "ui/Fonts.h"

void GalleryPage::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_CREATE:
        OnCreate();
        handled = true;
        break;
    case WM_SIZE:
        Layout(LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_CTLCOLORSTATIC:
        // Labels sit on the window's face like the rest.
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        // The result of WM_CTLCOLORSTATIC is the brush that fills the label's background. System
        // colour brushes belong to the system and are not deleted.
        result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        handled = true;
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    default:
        break;
    }
}

HWND GalleryPage::Child(const wchar_t* className, const wchar_t* text, DWORD style, DWORD exStyle, int id, int width,
                        int height) {
    HWND child = CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, 0, 0, width, height, Handle(),
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(ui::TextFont()), FALSE);
    return child;
}

int GalleryPage::Run(const wchar_t* className, const wchar_t* title, int width, int height) {
    HDC screen = GetDC(nullptr);
    dpi_ = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    ui::WindowClassInfo windowClass;
    windowClass.name = className;
    windowClass.background = GetSysColorBrush(COLOR_BTNFACE);
    ui::WindowCreateInfo info;
    info.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE;
    info.title = title;
    info.x = Scaled(20);
    info.y = Scaled(20);
    info.width = Scaled(width);
    info.height = Scaled(height);
    if (!Create(windowClass, info)) {
        return 1;
    }
    if (styled) {
        static_cast<void>(controls::ApplyWindowStyle(Handle()));
    }
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error, so testing for more than 0 ends the
    // loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    ui::DeleteSharedFonts();
    return 0;
}
