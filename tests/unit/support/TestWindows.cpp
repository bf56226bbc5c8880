/*
 * Creates plain windows for tests, runs their messages and reads the clipboard. TestWindow takes
 * its window class from ClassFor, which registers one on the first use of a set of styles and
 * finds it again later. Windows belong to the thread that created them, so PumpMessages must run
 * on that thread to handle their messages.
 */
#include "support/TestWindows.h"

#include <string>

namespace testing_support {

namespace {

// One registered class per set of class styles.
const wchar_t* ClassFor(UINT classStyle) {
    static std::wstring names[8];
    static UINT styles[8];
    static int count = 0;
    for (int i = 0; i < count; ++i) {
        if (styles[i] == classStyle) {
            return names[i].c_str();
        }
    }
    // A ninth set of styles takes over the last slot. The class pushed out stays registered, so if
    // its styles return, RegisterClassW fails but the name still works.
    const int slot = count < 8 ? count++ : 7;
    styles[slot] = classStyle;
    names[slot] = L"Linguarist_TestWindow_" + std::to_wstring(classStyle);
    WNDCLASSW wc{};
    wc.style = classStyle;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    // Windows accepts a system colour in place of a brush when it is given as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = names[slot].c_str();
    RegisterClassW(&wc);
    return names[slot].c_str();
}

} // namespace

TestWindow::TestWindow(const Options& options) {
    const RECT& r = options.rect;
    // The rectangle holds edges but the call takes a size: the default 100, 100, 400, 300 gives
    // 300 by 200.
    window_ = CreateWindowExW(options.exStyle, ClassFor(options.classStyle), L"test", options.style, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TestWindow::~TestWindow() {
    if (window_ != nullptr) {
        ShowWindow(window_, SW_HIDE);
        DestroyWindow(window_);
    }
}

HWND TestWindow::AddChild(const wchar_t* className, DWORD style, RECT rect, HWND parent, const wchar_t* text) {
    return CreateWindowExW(0, className, text, WS_CHILD | style, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent != nullptr ? parent : window_, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

void PumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::wstring ClipboardText() {
    std::wstring text;
    if (OpenClipboard(nullptr)) {
        // The clipboard owns this handle, so it is unlocked but not freed, and the text is copied
        // before the clipboard closes.
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* characters = static_cast<const wchar_t*>(GlobalLock(data))) {
                text = characters;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    return text;
}

} // namespace testing_support
