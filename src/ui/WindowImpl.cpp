#include "ui/WindowImpl.h"

#include <commctrl.h>

#include "utils/PostedObject.h"

// The image base of the module this code is linked into (the program itself).
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ui {
namespace {

// A subclass is identified by its procedure and id together, so removal must pass the same pair as
// SetWindowSubclass.
constexpr UINT_PTR kSubclassId = 1;

// Messages whose value a dialog procedure returns directly instead of through
// DWLP_MSGRESULT.
bool ReturnsDirectly(UINT message) {
    switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return true;
    default:
        return false;
    }
}

} // namespace

WindowImpl::~WindowImpl() {
    if (attached_) {
        Detach();
    } else if (window_ != nullptr) {
        // The derived part of the object is already gone: unbind first so the
        // destruction messages get only the default processing.
        HWND window = window_;
        window_ = nullptr;
        SetWindowLongPtrW(window, isDialog_ ? DWLP_USER : GWLP_USERDATA, 0);
        DestroyWindow(window);
    }
}

// Leaves `handled` false, so a class that does not override it gets the default processing.
void WindowImpl::ProcessMessage(UINT, WPARAM, LPARAM, LRESULT&, bool&) {}

HINSTANCE WindowImpl::Instance() {
    // A module's handle is its load address, so resources are looked up in the module that
    // contains this code.
    return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

std::wstring WindowImpl::RegisteredClassName(std::wstring_view name) {
    std::wstring className(kClassPrefix);
    className.append(name);
    return className;
}

bool WindowImpl::Create(const WindowClassInfo& windowClass, const WindowCreateInfo& info) {
    if (window_ != nullptr || windowClass.name.empty()) {
        return false;
    }
    const std::wstring className = RegisteredClassName(windowClass.name);
    WNDCLASSEXW base{};
    base.cbSize = sizeof(base);
    if (windowClass.baseClass != nullptr && !GetClassInfoExW(nullptr, windowClass.baseClass, &base)) {
        return false;
    }
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // The registration is shared by name: while the class exists, the style, icons, cursor and
    // background in a later WindowClassInfo have no effect, and neither does another
    // GetWindowProc.
    if (!GetClassInfoExW(Instance(), className.c_str(), &existing)) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = windowClass.style | base.style;
        // The base procedure may keep its state in these extra bytes, so the new class must
        // reserve as many. Without a base class both counts are 0.
        wc.cbClsExtra = base.cbClsExtra;
        wc.cbWndExtra = base.cbWndExtra;
        wc.lpfnWndProc = GetWindowProc();
        wc.hInstance = Instance();
        wc.hIcon = windowClass.icon;
        wc.hIconSm = windowClass.smallIcon;
        wc.hCursor = windowClass.cursor != nullptr ? windowClass.cursor
                     : base.hCursor != nullptr     ? base.hCursor
                                                   : LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = windowClass.baseClass != nullptr ? base.hbrBackground : windowClass.background;
        wc.lpszClassName = className.c_str();
        if (RegisterClassExW(&wc) == 0) {
            return false;
        }
    }
    // Set before CreateWindowExW, which sends WM_NCCREATE and WM_CREATE before it returns:
    // WindowProc already needs the base procedure then, and Finish needs the flag if creation is
    // refused.
    isDialog_ = false;
    baseProc_ = windowClass.baseClass != nullptr ? base.lpfnWndProc : nullptr;
    HWND window = CreateWindowExW(info.exStyle, className.c_str(), info.title, info.style, info.x, info.y, info.width,
                                  info.height, info.parent, info.menu, Instance(), this);
    if (window == nullptr) {
        window_ = nullptr; // refused after binding (WM_NCCREATE returning FALSE)
        return false;
    }
    return true;
}

bool WindowImpl::CreateModelessDialog(int templateId, HWND owner) {
    if (window_ != nullptr) {
        return false;
    }
    // WM_INITDIALOG arrives inside the creation call, and a dialog destroyed during it reaches
    // Finish, which picks the slot to clear by this flag.
    isDialog_ = true;
    HWND window = CreateDialogParamW(Instance(), MAKEINTRESOURCEW(templateId), owner, &WindowImpl::DialogProc,
                                     reinterpret_cast<LPARAM>(this));
    return FinishDialogCreation(window);
}

bool WindowImpl::CreateModelessDialog(const DLGTEMPLATE* dialogTemplate, HWND owner) {
    if (window_ != nullptr || dialogTemplate == nullptr) {
        return false;
    }
    isDialog_ = true;
    HWND window = CreateDialogIndirectParamW(Instance(), dialogTemplate, owner, &WindowImpl::DialogProc,
                                             reinterpret_cast<LPARAM>(this));
    return FinishDialogCreation(window);
}

INT_PTR WindowImpl::RunModalDialog(int templateId, HWND owner) {
    if (window_ != nullptr) {
        return -1;
    }
    isDialog_ = true;
    // Returns only after the dialog has ended. WM_NCDESTROY has unbound the object by then, so the
    // same object can run the dialog again.
    return DialogBoxParamW(Instance(), MAKEINTRESOURCEW(templateId), owner, &WindowImpl::DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

bool WindowImpl::FinishDialogCreation(HWND window) {
    if (window == nullptr) {
        window_ = nullptr;
        return false;
    }
    // Destroyed while initialising: the object is unbound already.
    return window_ == window;
}

bool WindowImpl::Attach(HWND window) {
    if (window_ != nullptr || window == nullptr || !IsWindow(window)) {
        return false;
    }
    window_ = window;
    isDialog_ = false;
    attached_ = true;
    baseProc_ = nullptr;
    // The call fails for a window of another thread, for example; the binding made above is then
    // undone.
    if (!SetWindowSubclass(window, &WindowImpl::SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        window_ = nullptr;
        attached_ = false;
        return false;
    }
    return true;
}

bool WindowImpl::Detach() {
    if (!attached_ || window_ == nullptr) {
        return false;
    }
    // The window lives on, so OnFinalMessage is not called here.
    RemoveWindowSubclass(window_, &WindowImpl::SubclassProc, kSubclassId);
    window_ = nullptr;
    attached_ = false;
    return true;
}

bool WindowImpl::Destroy() {
    if (window_ == nullptr) {
        return false;
    }
    // WM_NCDESTROY is handled inside this call, and OnFinalMessage may delete the object there, so
    // no member may be used after it.
    return DestroyWindow(window_) != FALSE;
}

bool WindowImpl::SafeProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    bool handled = false;
    result = 0;
    try {
        ProcessMessage(message, wParam, lParam, result, handled);
    } catch (...) {
        // A half-handled message still gets the default processing.
        handled = false;
        result = 0;
    }
    return handled;
}

void WindowImpl::Finish(HWND window) {
    if (attached_) {
        // The control's own data stays as it is; only our procedure goes.
        RemoveWindowSubclass(window, &WindowImpl::SubclassProc, kSubclassId);
        attached_ = false;
    } else {
        SetWindowLongPtrW(window, isDialog_ ? DWLP_USER : GWLP_USERDATA, 0);
    }
    window_ = nullptr;
    // What was posted to it and never handled goes with it.
    utils::DiscardPostedTo(window);
    try {
        OnFinalMessage(window);
    } catch (...) {
    }
}

LRESULT CALLBACK WindowImpl::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowImpl* self = nullptr;
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // This is the `this` that Create passed to CreateWindowExW. Binding before the message is
        // processed lets a WM_NCCREATE handler already use Handle().
        self = static_cast<WindowImpl*>(create->lpCreateParams);
        if (self != nullptr) {
            self->window_ = window;
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        }
    } else {
        self = reinterpret_cast<WindowImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    if (self == nullptr) {
        // Before WM_NCCREATE (WM_GETMINMAXINFO) and after the object let go.
        return DefWindowProcW(window, message, wParam, lParam);
    }
    LRESULT result = 0;
    if (!self->SafeProcessMessage(message, wParam, lParam, result)) {
        // CallWindowProcW is needed because a WNDPROC read from a class can be a special handle
        // instead of a plain function address.
        result = self->baseProc_ != nullptr ? CallWindowProcW(self->baseProc_, window, message, wParam, lParam)
                                            : DefWindowProcW(window, message, wParam, lParam);
    }
    // Finish runs after the handler and the default processing, so both see WM_NCDESTROY with the
    // object still bound. The object may be gone afterwards, so only the local `result` is used.
    if (message == WM_NCDESTROY) {
        self->Finish(window);
    }
    return result;
}

LRESULT CALLBACK WindowImpl::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR data) {
    auto* self = reinterpret_cast<WindowImpl*>(data);
    LRESULT result = 0;
    if (self == nullptr || !self->SafeProcessMessage(message, wParam, lParam, result)) {
        // Passes the message to the next subclass and in the end to the control's own procedure.
        // At WM_NCDESTROY this must come before Finish, which removes this subclass.
        result = DefSubclassProc(window, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY && self != nullptr) {
        self->Finish(window);
    }
    return result;
}

INT_PTR CALLBACK WindowImpl::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowImpl* self = nullptr;
    if (message == WM_INITDIALOG) {
        // The pointer that the creation functions passed as the dialog's initialisation parameter.
        self = reinterpret_cast<WindowImpl*>(lParam);
        if (self != nullptr) {
            self->window_ = window;
            SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        }
    } else {
        self = reinterpret_cast<WindowImpl*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    if (self == nullptr) {
        // The messages before WM_INITDIALOG (WM_SETFONT) and after the object let go.
        return FALSE;
    }
    LRESULT result = 0;
    const bool handled = self->SafeProcessMessage(message, wParam, lParam, result);
    if (message == WM_NCDESTROY) {
        self->Finish(window);
        return FALSE;
    }
    if (!handled) {
        // WM_INITDIALOG unhandled: let the dialog manager set the focus.
        return message == WM_INITDIALOG ? TRUE : FALSE;
    }
    // A WM_CTLCOLORSTATIC handler's brush is returned as it is. If a WM_NOTIFY handler sets 1, 1
    // goes into DWLP_MSGRESULT and TRUE tells the dialog manager to use it.
    if (ReturnsDirectly(message)) {
        return static_cast<INT_PTR>(result);
    }
    // Stored last, right before returning, since messages sent to the dialog while the handler
    // runs can overwrite the slot.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, result);
    return TRUE;
}

} // namespace ui
