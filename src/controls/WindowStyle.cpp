#include "controls/WindowStyle.h"

#include <uxtheme.h>
#include <versionhelpers.h>

#include <string>

#include "controls/ControlSkins.h"
#include "controls/WindowFrame.h"
#include "settings/Settings.h"

namespace controls {

namespace {

// Empty when the name cannot be read; StyleChildren then skips the window. Longer names are cut at
// 63 characters, well beyond those compared here.
std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    return GetClassNameW(window, name, 64) > 0 ? name : L"";
}

// Push buttons and push-like boxes are drawn as buttons; check boxes, radio
// buttons, group boxes and owner-drawn buttons keep their own drawing.
bool IsSkinnedButton(HWND button) {
    const LONG_PTR style = GetWindowLongPtrW(button, GWL_STYLE);
    // The button kinds are numbers, not separate bits, so they are masked and compared as a whole.
    // BS_AUTOCHECKBOX is 3 and contains the bits of BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2); a
    // bit test would confuse them.
    const LONG_PTR kind = style & BS_TYPEMASK;
    if (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) {
        return true;
    }
    const bool box = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
                     kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    return box && (style & BS_PUSHLIKE) != 0;
}

bool IsEditLike(const std::wstring& name) {
    return name == L"Edit" || name == L"ListBox" || name == L"SysListView32" || name == L"RichEdit20W" ||
           name == L"msctls_hotkey32";
}

void StyleChildren(HWND window, const StyleChoice& choice, bool apply) {
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        const std::wstring name = ClassOf(child);
        if (name.empty()) {
            continue;
        }
        if (name == L"Button") {
            if (!IsSkinnedButton(child)) {
                continue;
            }
            DetachControlSkin(child, ControlSkin::Button);
            if (apply && (!choice.visualStyles || choice.beforeVista)) {
                static_cast<void>(AttachControlSkin(child, ControlSkin::Button));
            }
        } else if (IsEditLike(name)) {
            DetachControlSkin(child, ControlSkin::Edit);
            if (apply) {
                static_cast<void>(AttachControlSkin(child, ControlSkin::Edit));
            }
            RedrawWindow(child, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        } else if (name == L"ComboBox" || name == L"ComboBoxEx32") {
            HWND combo = name == L"ComboBox" ? child : GetWindow(child, GW_CHILD);
            if (combo == nullptr) {
                continue;
            }
            DetachControlSkin(combo, ControlSkin::Combo);
            if (apply && !choice.visualStyles) {
                static_cast<void>(AttachControlSkin(combo, ControlSkin::Combo));
            }
        } else if (name == L"#32770") {
            StyleChildren(child, choice, apply);
        }
    }
}

} // namespace

StyleChoice CurrentStyleChoice() {
    StyleChoice choice;
    choice.frame = settings::GetSettings().enableWindowStyle;
    choice.visualStyles = IsAppThemed() != FALSE;
    choice.beforeVista = !IsWindowsVistaOrGreater();
    return choice;
}

bool ApplyWindowStyle(HWND window) {
    return ApplyWindowStyle(window, CurrentStyleChoice());
}

bool ApplyWindowStyle(HWND window, const StyleChoice& choice) {
    if (!RemoveWindowStyle(window)) {
        return false;
    }
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (choice.frame && (style & WS_BORDER) != 0) {
        static_cast<void>(AttachWindowFrame(window));
    }
    StyleChildren(window, choice, true);
    return true;
}

bool RemoveWindowStyle(HWND window) {
    if (!IsWindow(window)) {
        return false;
    }
    DetachWindowFrame(window);
    StyleChildren(window, StyleChoice{}, false);
    return true;
}

} // namespace controls
