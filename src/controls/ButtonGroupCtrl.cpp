#include "controls/ButtonGroupCtrl.h"

#include <windowsx.h>

#include "controls/OffscreenDC.h"
#include "settings/Settings.h"
#include "ui/Fonts.h"

namespace controls {

bool ButtonGroupCtrl::Create(HWND parent) {
    ui::WindowClassInfo windowClass;
    windowClass.name = L"ButtonGroupCtrl";
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ui::WindowCreateInfo info;
    info.style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    info.x = 0;
    info.y = 0;
    info.width = 0;
    info.height = 0;
    info.parent = parent;
    return ui::WindowImpl::Create(windowClass, info);
}

void ButtonGroupCtrl::AddItem(int key, std::wstring text, HICON icon) {
    items_.push_back(ButtonGroupItem{key, std::move(text), 0, icon});
}

void ButtonGroupCtrl::RemoveAllItems() {
    items_.clear();
    pressedKey_ = -1;
}

bool ButtonGroupCtrl::SelectItem(int key) {
    ButtonGroupItem* target = nullptr;
    for (ButtonGroupItem& item : items_) {
        if (item.key == key) {
            target = &item;
            break;
        }
    }
    if (target != nullptr && (target->state & ButtonGroupItem::kSelected) != 0) {
        return true;
    }
    for (ButtonGroupItem& item : items_) {
        item.state &= ~ButtonGroupItem::kSelected;
    }
    if (target != nullptr) {
        target->state |= ButtonGroupItem::kSelected;
    }
    Redraw();
    return target != nullptr;
}

int ButtonGroupCtrl::HitTest(int x) const {
    if (items_.empty() || Handle() == nullptr) {
        return -1;
    }
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = (client.right - client.left) / static_cast<int>(items_.size());
    if (width <= 0 || x <= 0 || x % width == 0) {
        return -1;
    }
    const int index = x / width;
    return index < static_cast<int>(items_.size()) ? index : -1;
}

void ButtonGroupCtrl::Redraw() const {
    if (Handle() != nullptr) {
        InvalidateRect(Handle(), nullptr, FALSE);
    }
}

bool ButtonGroupCtrl::MarkOnly(int index, int bit) {
    bool changed = false;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const int state = i == index ? items_[i].state | bit : items_[i].state & ~bit;
        changed = changed || state != items_[i].state;
        items_[i].state = state;
    }
    return changed;
}

void ButtonGroupCtrl::OnMouseMove(int x) {
    if (MarkOnly(HitTest(x), ButtonGroupItem::kHot)) {
        // Moving onto another button takes the press back from the one left.
        MarkOnly(-1, ButtonGroupItem::kPressed);
        Redraw();
    }
    if (!tracking_) {
        tracking_ = true;
        TrackMouseLeave(false, Handle());
    }
}

void ButtonGroupCtrl::OnButtonDown(int x) {
    const int index = HitTest(x);
    if (MarkOnly(index, ButtonGroupItem::kPressed)) {
        Redraw();
    }
    pressedKey_ = index >= 0 ? items_[index].key : -1;
}

void ButtonGroupCtrl::OnButtonUp(int x) {
    const int index = HitTest(x);
    const int pressed = pressedKey_;
    // A release belongs to one press only: without this, a press outside followed by a release here would select.
    pressedKey_ = -1;
    if (index < 0 || items_[index].key != pressed || (items_[index].state & ButtonGroupItem::kSelected) != 0) {
        return;
    }
    SelectItem(pressed);
    SendMessageW(GetParent(Handle()), UWM_GROUP_SELECT, static_cast<WPARAM>(index), static_cast<LPARAM>(pressed));
}

void ButtonGroupCtrl::OnMouseLeave() {
    for (ButtonGroupItem& item : items_) {
        item.state &= ~(ButtonGroupItem::kHot | ButtonGroupItem::kPressed);
    }
    // The window does not capture the mouse, so the release of this press may never arrive here.
    pressedKey_ = -1;
    tracking_ = false;
    Redraw();
    TrackMouseLeave(true, Handle());
}

void ButtonGroupCtrl::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Handle(), &paint);
        if (dc != nullptr) {
            Paint(dc);
        }
        EndPaint(Handle(), &paint);
        handled = true;
        break;
    }
    case WM_ERASEBKGND:
        result = 1;
        handled = true;
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(GET_X_LPARAM(lParam));
        handled = true;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // the second press of a quick pair: a press all the same
        OnButtonDown(GET_X_LPARAM(lParam));
        handled = true;
        break;
    case WM_LBUTTONUP:
        OnButtonUp(GET_X_LPARAM(lParam));
        handled = true;
        break;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        handled = true;
        break;
    default:
        break;
    }
}

HFONT ButtonGroupCtrl::ResolveFont() {
    if (font_ == nullptr) {
        font_ = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
    }
    if (font_ == nullptr && GetParent(Handle()) != nullptr) {
        font_ = reinterpret_cast<HFONT>(SendMessageW(GetParent(Handle()), WM_GETFONT, 0, 0));
    }
    if (font_ == nullptr) {
        font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    }
    if (font_ == nullptr) {
        font_ = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    }
    return font_;
}

void ButtonGroupCtrl::Paint(HDC target) {
    RECT client{};
    GetClientRect(Handle(), &client);
    OffscreenDC offscreen;
    if (!offscreen.Begin(target, &client)) {
        return;
    }
    HDC dc = offscreen.Get();
    FillSolid(dc, client, face_ == DefaultColour ? GetSysColor(COLOR_BTNFACE) : face_);

    const COLORREF text = text_ == DefaultColour ? GetSysColor(COLOR_BTNTEXT) : text_;
    const COLORREF frame = frame_ == DefaultColour ? GetSysColor(COLOR_GRAYTEXT) : frame_;
    const bool enabled = IsWindowEnabled(Handle()) != FALSE;
    const ButtonColours group = ComputeButtonColours(face_, false, false, false, false, enabled, text, frame);
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    FillTwoPartGradient(inner, dc, group.c0, group.c1, group.c2, group.c3, false);

    const HGDIOBJ oldFont = SelectObject(dc, ResolveFont());
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int oldMode = SetBkMode(dc, TRANSPARENT);

    const int count = static_cast<int>(items_.size());
    const int width = count > 0 ? (client.right - client.left) / count : 0;
    for (int i = 0; i < count; ++i) {
        const ButtonGroupItem& item = items_[i];
        RECT rect{inner.left + i * width, inner.top, inner.left + i * width + width - 1, inner.bottom};
        const bool last = i == count - 1;
        if (last) {
            rect.right = inner.right;
        }
        const bool selected = (item.state & ButtonGroupItem::kSelected) != 0;
        const ButtonColours colours =
            ComputeButtonColours(face_, (item.state & ButtonGroupItem::kHot) != 0, selected,
                                 (item.state & ButtonGroupItem::kPressed) != 0, selected, enabled, text, frame);
        if (selected) {
            FillSolid(dc, rect, colours.c0);
        } else {
            FillTwoPartGradient(rect, dc, colours.c0, colours.c1, colours.c2, colours.c3, false);
        }
        if (!last) {
            DrawColouredLine(dc, rect.right, rect.top, rect.right, rect.bottom, colours.outline);
        }
        int textLeft = rect.left + 3;
        if (item.icon != nullptr) {
            const RECT square{rect.left, rect.top, rect.left + (rect.bottom - rect.top), rect.bottom};
            textLeft = DrawIconCentred(square, dc, item.icon, true) + 3;
        }
        RECT textRect{textLeft, rect.top, rect.right - 3, rect.bottom};
        if (textRect.right > textRect.left) {
            SetTextColor(dc, colours.text);
            DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &textRect,
                      DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
    }
    DrawRoundOutline(client, dc, group.outline);

    SetBkMode(dc, oldMode);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    offscreen.End();
}

void FillServiceButtons(ButtonGroupCtrl& group, HWND parent, const services::ServicesFactory& registry) {
    if (group.Handle() == nullptr && !group.Create(parent)) {
        return;
    }
    group.RemoveAllItems();
    const settings::Settings& options = settings::GetSettings();
    for (services::ITranslateService* service : registry.Services()) {
        if (service->IsVisible() && service->HasCapability(services::CapabilityTranslate) &&
            !options.IsServiceDisabled(service->GetId())) {
            group.AddItem(service->GetId(), service->GetName(), service->GetIcon());
        }
    }
    // The group's own text names its buttons in order, one per line, for
    // screen readers and other programs that read windows.
    std::wstring names;
    for (const ButtonGroupItem& item : group.Items()) {
        names += (names.empty() ? L"" : L"\n") + item.text;
    }
    SetWindowTextW(group.Handle(), names.c_str());
    const services::ITranslateService* current = registry.CurrentService();
    group.SelectItem(current != nullptr ? current->GetId() : -1);
    group.SetFont(ui::DialogFont());
    group.Redraw();
}

} // namespace controls
