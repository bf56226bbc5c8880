#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "utils/UniqueHandle.h"

namespace controls {

// Sent to the hot-key owner: wParam TRUE while a hot-key field has the keyboard focus, so the program's own hot
// keys are given up and can be typed into it; FALSE when it loses the focus.
constexpr UINT UWM_SUSPEND_HOTKEYS = WM_USER + 132; // 1156

// The hot-key entry field: an edit control that, once attached, shows the key
// combination pressed in it instead of typing, as HotKeyText writes it ("Ctrl+Shift+T",
// "Ctrl twice", "None"). A combination another program holds falls back to "None"
// when the key is released: the system hands such a key press to its holder,
// so the field sees only the modifiers go down and the key come up. Values use the settings' encoding (HotKeyValue.h).
class HotKeyCtrl {
public:
    HotKeyCtrl() = default;
    ~HotKeyCtrl();
    HotKeyCtrl(const HotKeyCtrl&) = delete;
    HotKeyCtrl& operator=(const HotKeyCtrl&) = delete;

    // Subclasses the edit control; false when the system refuses. While the
    // field has the focus, `hotKeyOwner` (when given) is asked to give up its
    // own hot keys, so the user can type one of them, or swap two.
    [[nodiscard]] bool Attach(HWND edit, HWND hotKeyOwner = nullptr);
    // Removes the subclass; the control keeps its text.
    void Detach();

    [[nodiscard]] uint16_t GetValue() const { return value_; }
    void SetValue(uint16_t value);

private:
    static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                         DWORD_PTR data);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    void Capture(WPARAM key);
    void TestRegistration(WPARAM key);
    void Show();
    void SuspendOwnerHotKeys(bool suspend);

    HWND edit_ = nullptr;        // not owned: the dialog's control
    HWND hotKeyOwner_ = nullptr; // not owned
    HFONT font_ = nullptr;       // not owned: the field's own font
    // The field's font in a face that has the characters of a text its own face lacks.
    utils::UniqueFont standIn_;
    bool ownerSuspended_ = false;
    // The key of the last key down the field saw since it got the focus.
    WPARAM lastDown_ = 0;
    uint16_t value_ = 0;
    // The timer of a possible second press runs.
    bool secondPress_ = false;
    // The registration test ran for the current press.
    bool released_ = true;
};

} // namespace controls
