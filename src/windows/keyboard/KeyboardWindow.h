#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "controls/WindowStyle.h"
#include "locale/Locale.h"
#include "locale/LocaleObserver.h"
#include "ui/MessageFilter.h"
#include "ui/WindowImpl.h"
#include "windows/keyboard/KeyboardLayouts.h"
#include "windows/options/SettingsChange.h"

namespace windows {

// One key of the on-screen keyboard.
struct KeyboardKey {
    WORD virtualKey = 0; // 0 for a character key
    RECT rect{};         // client pixels
    WORD position = 0;   // index into the layout's strings (character keys only)
    WORD marks = 0;      // kKeyLatched, kKeyHover, kKeyPressed
};

constexpr WORD kKeyLatched = 1;
constexpr WORD kKeyHover = 2;
constexpr WORD kKeyPressed = 4;

// The 76 keys, their latches and the keyboard state, shared by every opening
// of the window: they outlive it, as the system's own keyboard state would.
struct KeyboardKeys {
    std::vector<KeyboardKey> keys;
    KeyboardState state = KeyboardState::Normal;
    bool scaled = false;
};
KeyboardKeys& SharedKeyboardKeys();

// The small always-on-top keyboard that types the clicked keys into whatever
// window has the keyboard focus. It never takes the activation, so that the
// window being typed into stays active. The application window owns the
// single object for the whole run.
class KeyboardWindow final : public ui::WindowImpl, public locale::LocaleObserver, public ui::MessageFilter {
public:
    KeyboardWindow() = default;
    ~KeyboardWindow() override;

    using ui::WindowImpl::Handle;

    // Creates the window when it is not open and shows it topmost without
    // activating it, so the focus stays where the user is typing.
    void ShowKeyboardWindow(HWND owner);

    // Keeps the language and placement in the settings while the window is open (at shutdown).
    void SaveState();

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;
    void OnLocaleChanged() override;
    bool FilterMessage(MSG& message, HACCEL accelerators) override;

    // How a label fits its key: the height of the key font to draw it at (at most the font's own,
    // as LOGFONT counts it) and whether it is broken at its spaces onto more lines.
    struct LabelFit {
        LONG size = 0;
        bool wrapped = false;
    };
    // The label of a named key in the words of `texts`; empty for the space bar and the arrows.
    [[nodiscard]] static std::wstring KeyLabel(WORD virtualKey, const locale::Locale& texts = locale::GetLocale());
    // The largest size of `font`, which is selected into `dc`, at which `label` lies wholly inside
    // `key`: a label too long for its key is drawn smaller, never cut.
    [[nodiscard]] static LabelFit FitLabel(HDC dc, const LOGFONTW& font, std::wstring_view label, const RECT& key);
    // Draws `label` centred in `key` at the size FitLabel gives; `font` is selected into `dc`.
    static void DrawLabel(HDC dc, const LOGFONTW& font, std::wstring_view label, const RECT& key);
    // Draws the arrow of an arrow key centred in `rect`; false (nothing drawn) for any other key.
    static bool DrawArrow(HDC dc, const RECT& rect, WORD virtualKey, COLORREF colour);
    // The key under a client point, or null.
    [[nodiscard]] static KeyboardKey* KeyAt(KeyboardKeys& keys, POINT point);
    // Gives the key under the point `set` and takes `clear` from it; every other
    // key loses its hover and pressed marks. The rectangles of keys whose marks
    // changed are invalidated in `window` (when not null).
    static KeyboardKey* MarkKeys(KeyboardKeys& keys, POINT point, WORD set, WORD clear, HWND window);
    // The button-down rules of Caps, Shift, Ctrl, Alt and AltGr: latches and the state.
    // True when the key is one of them.
    static bool PressLatchKey(KeyboardKeys& keys, KeyboardKey& key);
    // The input records one release of `key` sends with the characters `chars`
    // (null: no layout, nothing to send), and the latches and state afterwards.
    static std::vector<INPUT> ReleaseKey(KeyboardKeys& keys, const KeyboardKey& key, const wchar_t* chars);

private:
    void OnInitDialog();
    void OnDestroy();
    void FillLanguages();
    void PlaceWindow();
    void ScaleKeys();
    void KeepListBelowKeys();
    void Paint();
    void OnButtonDown(POINT point);
    void OnButtonUp(POINT point);
    void RedrawKeys();
    void OnForegroundTimer();
    [[nodiscard]] const KeyboardLayout* SelectedLayout() const;

    HWND languages_ = nullptr; // a child of the dialog, not owned
    const KeyboardKey* pressed_ = nullptr;
    bool tracking_ = false;
    // The foreground window the keyboard last put itself above; not owned.
    HWND foreground_ = nullptr;
    // The window's frame follows the window-style setting while it is open.
    SettingsSubscription styleChanged_{[this](SettingsChange code, LPARAM) {
        if (code == kChangeWindowStyle) {
            static_cast<void>(controls::ApplyWindowStyle(Handle()));
        }
    }};
};

} // namespace windows
