#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace ui {

// The system window class a program class asks for. The class is registered
// as "Linguarist_" + name the first time a window of it is created.
struct WindowClassInfo {
    std::wstring_view name; // the program class name, e.g. L"MainWindow"
    UINT style = 0;         // CS_ flags
    HBRUSH background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    HCURSOR cursor = nullptr; // null: the arrow
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    // A system class to superclass ("BUTTON"): its procedure gets the messages
    // the object leaves unhandled, and its class styles and extra bytes are kept.
    const wchar_t* baseClass = nullptr;
};

// Where and how the system window is created.
struct WindowCreateInfo {
    DWORD exStyle = 0;
    DWORD style = WS_OVERLAPPEDWINDOW;
    const wchar_t* title = L"";
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    int width = CW_USEDEFAULT;
    int height = CW_USEDEFAULT;
    HWND parent = nullptr; // the owner of a top-level window
    HMENU menu = nullptr;  // the control id of a child window
};

// Base of every window of the program: one C++ object per system window.
//
// A window is created with Create (a window of its own registered class) or
// CreateModelessDialog (a dialog from a template). The object is bound to its
// system window at WM_NCCREATE (WM_INITDIALOG for dialogs); from then on every
// message goes to ProcessMessage. A message that it leaves unhandled gets the
// default processing (DefWindowProc, or the dialog manager's for dialogs).
// After WM_NCDESTROY the object is unbound (Handle() is null again) and
// OnFinalMessage runs; the object may then be created again.
//
// Exceptions never leave a window procedure: one thrown by ProcessMessage is
// caught and the message gets the default processing.
//
// Objects are neither copied nor moved, since the system window holds their
// address. Destroying an object whose system window still exists destroys the
// window without calling back into the object; a class whose handlers must see
// that destruction calls Destroy() in its own destructor.
class WindowImpl {
public:
    // The prefix of every window class the program registers.
    static constexpr std::wstring_view kClassPrefix = L"Linguarist_";

    WindowImpl() = default;
    WindowImpl(const WindowImpl&) = delete;
    WindowImpl& operator=(const WindowImpl&) = delete;

    // Handles the message: sets `handled` and, where the message has one,
    // `result`. `handled` starts false and `result` 0. For dialogs, a handled
    // WM_INITDIALOG returns `result` to the dialog manager (TRUE: focus the
    // first control), as do the messages whose result a dialog procedure
    // returns directly (WM_CTLCOLOR*, WM_COMPAREITEM, WM_VKEYTOITEM,
    // WM_CHARTOITEM, WM_QUERYDRAGICON); any other handled message's result
    // becomes the dialog's message result.
    virtual void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled);

    virtual ~WindowImpl();

    // The procedure that windows of the registered class start with.
    virtual WNDPROC GetWindowProc() const { return &WindowImpl::WindowProc; }

    // Called once the system window is gone (after WM_NCDESTROY), with the
    // handle it had. The object is unbound by then and may even delete itself.
    virtual void OnFinalMessage(HWND window) {}

    // Creates a window of the class `windowClass`, registering the class on
    // first use. False when the object already has a window, the class cannot
    // be registered or the system refuses the window (WM_CREATE returning -1
    // included; OnFinalMessage has run then).
    [[nodiscard]] bool Create(const WindowClassInfo& windowClass, const WindowCreateInfo& info);

    // Creates a modeless dialog from the dialog template resource `templateId`
    // of the program. The dialog is not shown unless its template says so.
    [[nodiscard]] bool CreateModelessDialog(int templateId, HWND owner);
    // The same from a template in memory.
    [[nodiscard]] bool CreateModelessDialog(const DLGTEMPLATE* dialogTemplate, HWND owner);
    // Runs a modal dialog from the template resource `templateId` with `owner` disabled meanwhile; the value
    // given to EndDialog, or -1 when the dialog could not be made (or the object has a window already).
    INT_PTR RunModalDialog(int templateId, HWND owner);

    // Binds the object to a window that exists already (a dialog's control) by
    // subclassing it: its messages go to ProcessMessage first, and those left
    // unhandled to the window's own procedure. The object does not own such a
    // window: it lets go of it at WM_NCDESTROY (OnFinalMessage runs), on Detach
    // or when it is destroyed, and never destroys it. False when the object has
    // a window already or the window is null.
    [[nodiscard]] bool Attach(HWND window);
    // Gives an attached window back to its own procedure; true when there was one.
    bool Detach();
    bool IsAttached() const { return attached_; }

    // Destroys the system window, if any; true when there was one.
    bool Destroy();

    // The system window, or null when it does not exist.
    HWND Handle() const { return window_; }
    bool Exists() const { return window_ != nullptr; }
    bool IsDialog() const { return isDialog_; }

    // The program's module, which holds the resources.
    static HINSTANCE Instance();

    // "Linguarist_" + name.
    static std::wstring RegisteredClassName(std::wstring_view name);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);

    // Runs ProcessMessage, catching anything it throws; true when handled.
    bool SafeProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool FinishDialogCreation(HWND window);
    // Unbinds after WM_NCDESTROY and calls OnFinalMessage.
    void Finish(HWND window);

    HWND window_ = nullptr;
    bool isDialog_ = false;
    bool attached_ = false;
    // The superclassed system class's procedure, null for a class of our own.
    WNDPROC baseProc_ = nullptr;
};

} // namespace ui
