#pragma once
#include <windows.h>

#include <memory>

#include "ui/WindowImpl.h"

namespace windows {

// Sent by a popup to itself when the mouse first moves over it; wParam and
// lParam are those of the mouse move.
constexpr UINT UWM_HOVER_BEGIN = WM_USER + 253; // 1277

// Base of the translation popup and the mouse-mode icon strip: a topmost tool
// window shown next to the cursor without taking the focus, which hides itself
// once the mouse has gone away from it.
//
// Sizes are given at 96 dots per inch and scaled with the system's: the
// program is DPI-aware, and a popup at 150% must look as it does at 100%.
class WindowPopupBase : public ui::WindowImpl {
public:
    static constexpr UINT_PTR kHideTimer = 1000;
    static constexpr UINT kHideDelay = 2000;
    // The cursor may stray this far outside the window before it hides.
    static constexpr int kHideMargin = 16;
    static constexpr BYTE kTranslucent = 160;
    static constexpr BYTE kOpaque = 255;

    explicit WindowPopupBase(bool layered) : layered_(layered) {}

    // Creates the hidden window of class "Linguarist_WindowPopup", owned by
    // owner; true when the window exists. Nothing when owner is not a window.
    [[nodiscard]] bool CreatePopupWindow(HWND owner, DWORD extraExStyle);

    // Shows the window at the point (its normal position when null), moved so
    // that it lies inside the work area of the nearest monitor, topmost and
    // without activation; then arms auto-hide.
    void ShowAt(const POINT* point);
    // Shows the window next to the screen rectangle without covering it (PlaceBeside), in the work area of
    // the monitor that holds the rectangle; topmost, without activation, then arms auto-hide.
    void ShowBeside(const RECT& region);
    // The cursor position plus 15 pixels (tight) or 17, scaled.
    static void CursorAnchor(POINT& point, bool tight);
    void SetAutoHide(bool on);
    bool IsAutoHide() const { return autoHide_; }
    bool IsHovered() const { return hovered_; }

    virtual void Hide() = 0;
    virtual void OnHoverBegin() {}
    virtual void OnHoverEnd() {}

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Pixels at 96 dots per inch in pixels at the system's.
    static int Scaled(int pixels);
    static int SystemDpi();
    // Where a window of the size goes so that, placed at the point, it lies in the work area:
    // pushed left and up from the right and bottom edges, then right and down from the left and top.
    static POINT FitIntoWorkArea(POINT point, SIZE size, const RECT& workArea);
    // Where a window of the size goes next to `region` (right and bottom edges exclusive) without covering
    // it: under it when there is room below, else over its top edge, else on its right, then on its left,
    // each moved along that edge into the work area; on top of it, fitted into the work area, only when none
    // of those has room.
    static POINT PlaceBeside(const RECT& region, SIZE size, const RECT& workArea);

protected:
    bool IsLayered() const { return layered_; }
    void SetOpacity(BYTE opacity) const;

private:
    // Shows the window with its top left corner at `where`, topmost and without activation; arms auto-hide.
    void ShowAtFitted(POINT where);
    void OnMouseMove(UINT message, WPARAM wParam, LPARAM lParam);
    void OnMouseLeave();
    void OnTimer();

    const bool layered_;
    bool hovered_ = false;
    bool moving_ = false;
    // The leave request was made for the non-client area (the popup's frame and title strip).
    bool nonClientTracking_ = false;
    bool autoHide_ = false;
};

} // namespace windows
