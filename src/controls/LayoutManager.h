#pragma once
#include <windows.h>

#include <functional>
#include <utility>
#include <vector>

#include "ui/WindowImpl.h"

namespace controls {

// What an edge of a managed control does when its window is resized.
enum LayoutEdge : int {
    kLayoutKeepSize = 0, // placed from the opposite edge, keeping the registered width or height
    kLayoutLeft = 1,     // stays (1 and 2 behave alike)
    kLayoutTop = 2,
    kLayoutRight = 3, // follows the window's right or bottom edge (3 and 4 behave alike)
    kLayoutBottom = 4,
    kLayoutHalf = 5, // follows half of the change
};

// A control as registered: its rectangle in its parent's client coordinates,
// the four edge codes and the client size of the parent at that moment.
struct LayoutItem {
    HWND control = nullptr; // not owned
    RECT rect{};
    int left = kLayoutLeft;
    int top = kLayoutTop;
    int right = kLayoutLeft;
    int bottom = kLayoutTop;
    SIZE client{};
};

// Where the item goes when its parent's client area is `client` large.
RECT LayoutItemRect(const LayoutItem& item, SIZE client);

// Moves every item for the window's current client size. While the window is
// visible its drawing is held back during the moves and everything is
// repainted once afterwards, so the controls do not flicker one by one.
void RelayoutItems(HWND window, const std::vector<LayoutItem>& items);

// Moves and stretches a window's controls when it is resized, and keeps the
// window at least as large as its minimum. The window holds one as a member
// and hands it every message first; it lives as long as the window object,
// and the controls are registered again each time the system window is made.
class LayoutManager {
public:
    // `changed` runs after every relayout.
    LayoutManager(const ui::WindowImpl& window, SIZE minimum, std::function<void()> changed = {})
        : window_(window), minimum_(minimum), changed_(std::move(changed)) {}
    LayoutManager(const LayoutManager&) = delete;
    LayoutManager& operator=(const LayoutManager&) = delete;

    // Registers a control of the window with its current rectangle; the
    // window's client size now is the one later sizes are measured against.
    void AddControl(HWND control, int left, int top, int right, int bottom);
    void AddControl(int controlId, int left, int top, int right, int bottom);

    // The least size of the whole window, in pixels.
    void SetMinimumSize(SIZE minimum) { minimum_ = minimum; }

    // Lays the controls out again on a size change and answers the minimum
    // size query. WM_SIZE is left unhandled so that the window sees it too.
    // The controls registered go with the window (WM_NCDESTROY, also left
    // unhandled): the object lives on and registers the next window's.
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled);

    // How many controls are registered for the current window.
    [[nodiscard]] size_t ControlCount() const { return items_.size(); }

private:
    const ui::WindowImpl& window_;
    SIZE minimum_;
    std::function<void()> changed_;
    std::vector<LayoutItem> items_;
};

} // namespace controls
