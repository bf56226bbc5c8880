#pragma once
#include <windows.h>

namespace app {

// Where and when a mouse button went down or up.
struct PointerRecord {
    POINT point{};
    DWORD tick = 0; // 0: none
};

enum class Gesture {
    None,        // a plain click, or nothing to react to
    Drag,        // the button went down and up more than 10 pixels apart
    DoubleClick, // two clicks at the same spot within the double-click time
};

// What a release means, given where the button went down. A click is
// remembered in `lastClick` so that the next one can complete a double click;
// a drag or a double click forgets it.
[[nodiscard]] Gesture ClassifyRelease(const PointerRecord& down, const PointerRecord& up, PointerRecord& lastClick,
                                      DWORD doubleClickTime);

// Mouse mode: watches the mouse buttons of the whole desktop through raw input
// and tells the window (UWM_SELECTION_DRAGGED, UWM_SELECTION_DOUBLE_CLICKED)
// when the user seems to have selected text in another program: a drag or a
// double click inside one window's client area that neither moved nor changed
// size meanwhile. User-interface thread only.
class MouseTracker {
public:
    MouseTracker() = default;
    MouseTracker(const MouseTracker&) = delete;
    MouseTracker& operator=(const MouseTracker&) = delete;

    // Asks for the desktop's raw mouse input for `window`, also while it is
    // not in the foreground; false when the system refuses.
    [[nodiscard]] bool Start(HWND window);
    // No more raw mouse input.
    void Stop();
    [[nodiscard]] bool IsOn() const { return window_ != nullptr; }

    // The button flags of one raw mouse input; only the buttons' down and up matter.
    void OnRawButtons(USHORT buttonFlags);
    // While paused (the user drags a screen region in the program's own
    // overlay) no press counts, and one that is being followed is dropped, so
    // that its release, whenever it comes, is no selection either.
    void SetPaused(bool paused);

private:
    void OnButtonDown(const PointerRecord& record);
    void OnButtonUp(const PointerRecord& record);

    HWND window_ = nullptr;
    HWND tracked_ = nullptr;
    RECT trackedRect_{};
    PointerRecord down_;
    PointerRecord lastClick_;
    bool paused_ = false;
};

} // namespace app
