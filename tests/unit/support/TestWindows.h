#pragma once
#include <windows.h>

#include <string>

namespace testing_support {

// A top-level window of a class registered for tests with the given class
// styles, and the controls put in it. Hidden before it is destroyed: without a
// window manager Wine waits two seconds for a visible window to be withdrawn.
class TestWindow {
public:
    struct Options {
        UINT classStyle = 0;
        DWORD style = WS_POPUP;
        DWORD exStyle = 0;
        RECT rect{100, 100, 400, 300};
    };

    TestWindow() : TestWindow(Options{}) {}
    explicit TestWindow(const Options& options);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND Get() const { return window_; }

    // A child of `parent` (the window itself when null) at `rect` in its
    // parent's client coordinates.
    HWND AddChild(const wchar_t* className, DWORD style, RECT rect, HWND parent = nullptr, const wchar_t* text = L"");

private:
    HWND window_ = nullptr;
};

// Sends and dispatches the thread's waiting messages.
void PumpMessages();

// The clipboard's Unicode text; empty when it holds none.
std::wstring ClipboardText();

} // namespace testing_support
