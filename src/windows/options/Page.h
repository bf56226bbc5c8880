#pragma once
#include <windows.h>

#include "ui/Fonts.h"
#include "ui/WindowImpl.h"
#include "windows/options/SettingsChange.h"

namespace windows {

// Dialogs define messages of their own at WM_USER and just above (DM_SETDEFID, DM_REPOSITION): the pages'
// messages stand in the WM_APP range.
// Sent by the options window to each page: store your values, or take back what you changed live.
constexpr UINT UWM_PAGE_APPLY = WM_APP + 0x10;
constexpr UINT UWM_PAGE_CANCEL = WM_APP + 0x11;
// Sent by a page to the options window: something changed, Apply becomes available.
constexpr UINT UWM_PAGE_CHANGED = WM_APP + 0x12;
// Sent by the options window to each page before any applies: result 1 when the page's values can be stored.
constexpr UINT UWM_PAGE_VALIDATE = WM_APP + 0x13;

// What every page of the options window has in common, whatever its dialog resource.
class PageBase : public ui::WindowImpl {
public:
    // Creates the page's child dialog, hidden, in the options window.
    [[nodiscard]] virtual bool CreatePage(HWND options) = 0;
    // Another interface language: the texts a page puts in its controls itself (lists, columns), after the
    // options window has put the locale's dialog texts on it.
    virtual void OnLocaleChanged() {}

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override {
        switch (message) {
        case WM_INITDIALOG:
            OnInit();
            result = TRUE;
            handled = true;
            break;
        case WM_DESTROY:
            OnDestroy();
            break;
        case WM_NOTIFY:
            // The options window sees check marks change in lists first.
            result = SendMessageW(GetParent(Handle()), WM_NOTIFY, wParam, lParam);
            OnNotify(reinterpret_cast<NMHDR*>(lParam), result);
            handled = true;
            break;
        case WM_COMMAND:
            // Without the control id: a page's ids must not pass for the options window's buttons.
            SendMessageW(GetParent(Handle()), WM_COMMAND, MAKEWPARAM(0, HIWORD(wParam)), lParam);
            OnCommand(reinterpret_cast<HWND>(lParam), HIWORD(wParam), LOWORD(wParam));
            handled = true;
            break;
        case UWM_PAGE_APPLY:
            OnApply();
            handled = true;
            break;
        case UWM_PAGE_CANCEL:
            OnCancel();
            handled = true;
            break;
        case UWM_PAGE_VALIDATE:
            result = OnValidate() ? 1 : 0;
            handled = true;
            break;
        default:
            OnMessage(message, wParam, lParam, result, handled);
            break;
        }
    }

protected:
    virtual void OnInit() {}
    virtual void OnDestroy() {}
    virtual void OnCommand(HWND control, UINT code, UINT id) {}
    // `result` starts as the options window's answer.
    virtual void OnNotify(NMHDR* header, LRESULT& result) {}
    virtual void OnApply() {}
    virtual void OnCancel() {}
    // False, after telling the user why and focusing the field, when a value cannot be stored.
    virtual bool OnValidate() { return true; }
    // Messages a page needs beyond the common ones (colour requests of its statics).
    virtual void OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {}

    // Tells the windows what was stored.
    static void SendSettingsChanged(windows::SettingsChange code, LPARAM flags = 0) {
        NotifySettingsChanged(code, flags);
    }
    void SendPageChanged() const { SendMessageW(GetParent(Handle()), UWM_PAGE_CHANGED, 0, 0); }

    HWND Item(int id) const { return GetDlgItem(Handle(), id); }
    // A 16-pixel icon at the display's scale, so buttons and lists do not shrink their pictures at 150%.
    static int SmallIconSize() { return ui::ScaledToScreen(16); }
    bool IsChecked(int id) const { return IsDlgButtonChecked(Handle(), id) == BST_CHECKED; }
    void SetChecked(int id, bool on) const { CheckDlgButton(Handle(), id, on ? BST_CHECKED : BST_UNCHECKED); }
};

// A page built from the dialog resource `DialogId`.
template <int DialogId> class Page : public PageBase {
public:
    static constexpr int kDialogId = DialogId;

    [[nodiscard]] bool CreatePage(HWND options) override { return CreateModelessDialog(DialogId, options); }
};

} // namespace windows
