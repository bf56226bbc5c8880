#pragma once
#include <windows.h>

#include <vector>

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
// window at least kMinWidth by kMinHeight pixels large. `Window` derives from
// it and from ui::WindowImpl, and calls ProcessLayoutMessage first in its
// ProcessMessage.
template <class Window, int kMinWidth, int kMinHeight> class LayoutManager {
public:
    virtual ~LayoutManager() = default;

protected:
    // Registers a control of the window with its current rectangle; the
    // window's client size now is the one later sizes are measured against.
    void AddLayoutControl(HWND control, int left, int top, int right, int bottom) {
        HWND window = static_cast<Window*>(this)->Handle();
        if (control == nullptr || window == nullptr) {
            return;
        }
        LayoutItem item;
        item.control = control;
        GetWindowRect(control, &item.rect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&item.rect), 2);
        item.left = left;
        item.top = top;
        item.right = right;
        item.bottom = bottom;
        RECT client{};
        GetClientRect(window, &client);
        item.client = {client.right, client.bottom};
        items_.push_back(item);
    }

    void AddLayoutControl(int controlId, int left, int top, int right, int bottom) {
        AddLayoutControl(GetDlgItem(static_cast<Window*>(this)->Handle(), controlId), left, top, right, bottom);
    }

    // Lays the controls out again on a size change and answers the minimum
    // size query. WM_SIZE is left unhandled so that the window sees it too.
    // The controls registered go with the window (WM_NCDESTROY, also left
    // unhandled), since the object lives on and registers the next window's.
    void ProcessLayoutMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
        switch (message) {
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED && !items_.empty()) {
                RelayoutItems(static_cast<Window*>(this)->Handle(), items_);
                OnLayoutChanged();
            }
            break;
        case WM_NCDESTROY:
            items_.clear();
            break;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize = {kMinWidth, kMinHeight};
            result = 0;
            handled = true;
            break;
        }
        default:
            break;
        }
    }

    // Called after every relayout.
    virtual void OnLayoutChanged() {}

    // How many controls are registered for the current window.
    [[nodiscard]] size_t LayoutControlCount() const { return items_.size(); }

private:
    std::vector<LayoutItem> items_;
};

} // namespace controls
