#pragma once
#include <windows.h>

#include "ui/WindowImpl.h"

namespace controls {

// Sent to the splitter's parent after the bar moved; wParam the splitter's window.
constexpr UINT UWM_SPLITTER_MOVED = 5120;
// Sent to the splitter's parent when the mouse button is released; wParam the splitter's window.
constexpr UINT UWM_SPLITTER_RELEASED = 5121;

// A horizontal bar between two vertically stacked panes, dragged to share the
// height between them. It is attached (Attach) to a static control of the
// parent that has the notify style, so that it receives the mouse.
class HSplitterCtrl : public ui::WindowImpl {
public:
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Binds the panes: the bar spans the upper pane's width, from its bottom to
    // the lower pane's top; then each pane gets half of the height.
    void SetPanes(HWND upper, HWND lower);
    int LowerPaneHeight() const;
    void SetLowerHeight(int height);
    // Moves the bar by dy (down when positive), keeping both panes at least at
    // their minimum heights.
    void MoveBy(int dy);

    void SetMinimumHeights(int upper, int lower) {
        upperMinimum_ = upper;
        lowerMinimum_ = lower;
    }
    int UpperMinimum() const { return upperMinimum_; }
    int LowerMinimum() const { return lowerMinimum_; }
    // The cursor over the bar (not owned; a shared system cursor).
    void SetCursor(HCURSOR cursor) { cursor_ = cursor; }

private:
    RECT RectInParent(HWND window) const;
    void OnDrag(int screenY);
    int ScreenY(LPARAM lParam) const;

    HWND upper_ = nullptr; // not owned
    HWND lower_ = nullptr; // not owned
    int upperMinimum_ = 0;
    int lowerMinimum_ = 0;
    HCURSOR cursor_ = nullptr;
    int lastY_ = 0;
    int upperLimit_ = 0;
    int lowerLimit_ = 0;
};

} // namespace controls
