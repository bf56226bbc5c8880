#include "controls/LayoutManager.h"

namespace controls {

namespace {

// The new positions of one axis: `low`/`high` are the registered edges,
// `change` the growth of the client area along that axis.
void PlaceAxis(LONG& low, LONG& high, int lowCode, int highCode, int change) {
    const LONG extent = high - low;
    auto moved = [change](LONG edge, int code) -> LONG {
        switch (code) {
        case kLayoutRight:
        case kLayoutBottom:
            return edge + change;
        case kLayoutHalf:
            return edge + change / 2; // truncated toward zero
        default:
            return edge;
        }
    };
    if (lowCode == kLayoutKeepSize && highCode == kLayoutKeepSize) {
        return; // nothing to measure from: the control stays as it is
    }
    if (lowCode == kLayoutKeepSize) {
        high = moved(high, highCode);
        low = high - extent;
    } else if (highCode == kLayoutKeepSize) {
        low = moved(low, lowCode);
        high = low + extent;
    } else {
        low = moved(low, lowCode);
        high = moved(high, highCode);
        // Shrunk past its registered size: empty rather than turned inside out.
        high = high < low ? low : high;
    }
}

} // namespace

RECT LayoutItemRect(const LayoutItem& item, SIZE client) {
    RECT rect = item.rect;
    PlaceAxis(rect.left, rect.right, item.left, item.right, client.cx - item.client.cx);
    PlaceAxis(rect.top, rect.bottom, item.top, item.bottom, client.cy - item.client.cy);
    return rect;
}

void RelayoutItems(HWND window, const std::vector<LayoutItem>& items) {
    if (window == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    const SIZE size{client.right, client.bottom};
    const bool visible = IsWindowVisible(window) != FALSE;
    if (visible) {
        SendMessageW(window, WM_SETREDRAW, FALSE, 0);
    }
    for (const LayoutItem& item : items) {
        if (!IsWindow(item.control)) {
            continue;
        }
        const RECT rect = LayoutItemRect(item, size);
        SetWindowPos(item.control, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (visible) {
        SendMessageW(window, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}

void LayoutManager::AddControl(HWND control, int left, int top, int right, int bottom) {
    HWND window = window_.Handle();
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

void LayoutManager::AddControl(int controlId, int left, int top, int right, int bottom) {
    AddControl(GetDlgItem(window_.Handle(), controlId), left, top, right, bottom);
}

void LayoutManager::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED && !items_.empty()) {
            RelayoutItems(window_.Handle(), items_);
            if (changed_) {
                changed_();
            }
        }
        break;
    case WM_NCDESTROY:
        items_.clear();
        break;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {minimum_.cx, minimum_.cy};
        result = 0;
        handled = true;
        break;
    }
    default:
        break;
    }
}

} // namespace controls
