/*
 * Draws a strip of buttons of which at most one is selected, and fills it with the translation
 * services that the settings leave enabled. Items carry a key and state bits, while their
 * positions are worked out afresh from the client width whenever they are needed. Painting, hit
 * testing and the tooltip rectangles all take that same layout, so they agree as long as the
 * tooltip is updated after a change of items, selection or size. Mouse messages set the hot and
 * pressed bits, and a press and release on one button selects it and tells the parent with
 * UWM_GROUP_SELECT. A selection made from code sends no message.
 */
#include "controls/ButtonGroupCtrl.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "controls/Drawing.h"
#include "controls/OffscreenDC.h"
#include "locale/Locale.h"
#include "net/HttpClient.h"
#include "resource.h"
#include "settings/Settings.h"
#include "ui/ControlHelpers.h"
#include "ui/Fonts.h"
#include "utils/UniqueHandle.h"

namespace controls {
namespace {

// An icons-only button is at least a square, with a little room on either side of the icon.
int IconOnlyWidth(int height) {
    return height + 4;
}

// Room between an item's edge (or its icon) and its text.
constexpr int kTextGap = 3;
// The selected item's face: the face tinted this many parts in 100 with the system's selection colour.
constexpr int kSelectedTint = 28;
// The bar along the selected item's bottom edge, at 96 dots per inch.
constexpr int kSelectedBar = 2;

// A host that cannot be parsed counts as not being on this computer, and its button gets no mark.
bool RunsOnThisComputer(const services::ITranslateService& service) {
    net::HttpHost host;
    return net::ParseHttpHost(service.GetHost(), host) && net::IsThisComputer(host);
}

// A small monitor over the icon's lower right corner, in the colour of the program's
// "on this computer" badge, with a ring of the face around it so it reads on any icon.
void DrawThisComputerMark(HDC dc, const RECT& icon, COLORREF face) {
    // The mark grows with the icon and reaches one pixel beyond its right and bottom edges. For a
    // 16-pixel icon, width is max(9, 10) = 10, screen is 6 and height is 6 + 2 = 8. The two rows
    // below the screen are the stand and the foot.
    const int side = icon.bottom - icon.top;
    const int width = std::max(9, side * 5 / 8);
    const int screen = width * 2 / 3;
    const int height = screen + std::max(2, width / 5);
    const RECT mark{icon.right - width + 1, icon.bottom - height + 1, icon.right + 1, icon.bottom + 1};
    RECT ring = mark;
    InflateRect(&ring, 1, 1);
    // The ring goes first because the screen, stand and foot are painted over it.
    FillSolid(dc, ring, face);
    const COLORREF edge = RGB(20, 100, 36);
    const RECT display{mark.left, mark.top, mark.right, mark.top + screen};
    FillSolid(dc, display, RGB(52, 178, 72));
    FrameWithColour(dc, display, edge);
    const int stand = std::max(1, width / 6);
    const int middle = (mark.left + mark.right) / 2;
    FillSolid(dc, RECT{middle - stand / 2 - 1, display.bottom, middle + stand / 2 + 1, mark.bottom - 1}, edge);
    FillSolid(dc, RECT{mark.left + width / 5, mark.bottom - 1, mark.right - width / 5, mark.bottom}, edge);
}

} // namespace

// The window starts with no size, so the caller has to place it; WM_SIZE then brings the tooltip
// rectangles up to date. A tooltip that cannot be created does not make this fail, because
// UpdateTools does nothing without one.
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
    if (!ui::WindowImpl::Create(windowClass, info)) {
        return false;
    }
    CreateTooltip();
    return true;
}

void ButtonGroupCtrl::CreateTooltip() {
    // Wide enough for a service's name on one line; the line for a service on this computer goes below.
    tooltip_ = ui::CreateAlwaysTooltip(Handle(), 400);
    UpdateTools();
}

// Brings the tooltip's tools in line with the segments, using the item's index as the tool id.
// With 5 tools and 3 segments, tools 0 to 2 get new rectangles and 3 and 4 are deleted; with more
// segments than tools, the missing ones are added. It has to run after any change that moves a
// segment.
void ButtonGroupCtrl::UpdateTools() {
    if (tooltip_ == nullptr || Handle() == nullptr) {
        return;
    }
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.hwnd = Handle();
    // Read once before the loop, as adding and deleting tools changes the number.
    const int count = static_cast<int>(SendMessageW(tooltip_, TTM_GETTOOLCOUNT, 0, 0));
    const std::vector<ButtonGroupSegment> segments = Segments();
    RECT client{};
    GetClientRect(Handle(), &client);
    for (int i = 0; i < std::max(count, static_cast<int>(segments.size())); ++i) {
        tool.uId = static_cast<UINT_PTR>(i);
        if (i >= static_cast<int>(segments.size())) {
            SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
            continue;
        }
        // Starts one pixel in, so that the tool covers the same columns that HitTest accepts.
        tool.rect = RECT{segments[i].left + 1, client.top, segments[i].right, client.bottom};
        if (i >= count) {
            tool.uFlags = TTF_SUBCLASS;
            // The text is not stored in the tool: the tooltip asks this window for it with
            // TTN_GETDISPINFOW, which ProcessMessage answers. TTF_SUBCLASS lets the tooltip see
            // the mouse messages without their being relayed.
            tool.lpszText = LPSTR_TEXTCALLBACKW;
            SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        } else {
            SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
}

std::wstring ButtonGroupCtrl::TipText(UINT_PTR index) const {
    const ButtonGroupItem* item = ItemAt(index);
    if (item == nullptr) {
        return {};
    }
    return item->onThisComputer ? item->text + L"\n" + locale::GetString(IDS_ON_THIS_COMPUTER) : item->text;
}

// A new item changes the width of its neighbours too, so all tools are updated. Nothing is
// repainted here; the caller calls Redraw when it has finished adding. The key must not be -1,
// which stands for "no press" in pressedKey_ and "no selection" in FillServiceButtons.
void ButtonGroupCtrl::AddItem(int key, std::wstring text, HICON icon, bool onThisComputer) {
    items_.push_back(ButtonGroupItem{key, std::move(text), 0, icon, onThisComputer});
    UpdateTools();
}

void ButtonGroupCtrl::RemoveAllItems() {
    items_.clear();
    // Forgets a press begun on an old item, which could otherwise select a new item with the same
    // key on release.
    pressedKey_ = -1;
    UpdateTools();
}

// Selects the first item with this key and clears the bit on the others, which keeps the selection
// single. An unknown key leaves nothing selected and returns false. An item already selected
// returns true without a repaint.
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
    // On a narrow strip the selected button is the wide one.
    UpdateTools();
    Redraw();
    return target != nullptr;
}

// Both comparisons are strict, so the separator columns belong to no button. With segments 0 to 66
// and 66 to 132, x = 65 gives 0, x = 66 gives -1 and x = 67 gives 1.
int ButtonGroupCtrl::HitTest(int x) const {
    const std::vector<ButtonGroupSegment> segments = Segments();
    for (int i = 0; i < static_cast<int>(segments.size()); ++i) {
        if (segments[i].left < x && x < segments[i].right) {
            return i;
        }
    }
    return -1;
}

// The caller must have selected the control's font into dc, or the measured text will not match
// the painted one. With an icon, a height of 22 and a text 50 pixels wide, this gives 2 + 22 + 6 +
// 50 = 80.
int ButtonGroupCtrl::NamedWidth(HDC dc, const ButtonGroupItem& item, int height) const {
    SIZE extent{};
    GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &extent);
    // The frame or separator on either side, the icon's square, the gaps around the text and the text.
    return 2 + (item.icon != nullptr ? height : 0) + 2 * kTextGap + extent.cx;
}

// The least width at which the selected button shows its whole name while the others shrink to
// icons, for a control of the given outer height. At height 24 the inner height is 22 and an icon
// button takes 26, so three items with a selected one of 80 need 80 + 2 * 26 = 132. Without a
// selection all are counted as icon buttons. It gives 0 when there are no items, no window or no
// device context.
int ButtonGroupCtrl::ReadableWidth(int height) const {
    if (items_.empty() || Handle() == nullptr) {
        return 0;
    }
    const utils::ScopedDC dc(Handle());
    if (!dc) {
        return 0;
    }
    const utils::ScopedSelectObject font(dc.Get(), ResolveFont());
    // The client is two pixels higher than the items' icon square.
    const int inner = std::max(0, height - 2);
    int width = 0;
    bool named = false;
    for (const ButtonGroupItem& item : items_) {
        if (!named && (item.state & ButtonGroupItem::kSelected) != 0) {
            width += NamedWidth(dc.Get(), item, inner);
            named = true;
        } else {
            width += IconOnlyWidth(inner);
        }
    }
    return width;
}

// Chooses between three layouts: equal buttons with names when the widest name fits, a wide
// selected button among icons when it does not, and equal icon buttons when even that has no room.
// An item without an icon keeps its name in all of them, as it would be blank otherwise. Without
// items or a window the list is empty.
std::vector<ButtonGroupSegment> ButtonGroupCtrl::Segments() const {
    std::vector<ButtonGroupSegment> segments;
    const int count = static_cast<int>(items_.size());
    if (count == 0 || Handle() == nullptr) {
        return segments;
    }
    RECT client{};
    GetClientRect(Handle(), &client);
    const int total = client.right - client.left;
    const int height = std::max(0, static_cast<int>(client.bottom - client.top) - 2);
    const int equal = total / count;
    int needed = 0;
    int selected = -1;
    std::vector<int> named(count, 0);
    // If no device context can be had, the widths stay 0 and the equal layout with names is used.
    if (const utils::ScopedDC dc(Handle()); dc) {
        const utils::ScopedSelectObject font(dc.Get(), ResolveFont());
        for (int i = 0; i < count; ++i) {
            named[i] = NamedWidth(dc.Get(), items_[i], height);
            needed = std::max(needed, named[i]);
        }
    }
    for (int i = 0; i < count; ++i) {
        if ((items_[i].state & ButtonGroupItem::kSelected) != 0) {
            selected = i;
        }
    }
    const int iconOnly = IconOnlyWidth(height);
    int selectedWidth = selected >= 0 ? named[selected] : 0;
    // The others first share what the selected name leaves, but not less than an icon button each.
    // Take three items, an icon width of 26 and a selected name of 100. At a total of 200 the
    // others get 50 each. At 130 they would get 15, so they are raised to 26 and the selected one
    // is cut to 78. At 60 it would be left with 8, less than an icon, so the compact layout is
    // given up.
    int otherWidth = count > 1 ? (total - selectedWidth) / (count - 1) : 0;
    if (otherWidth < iconOnly && count > 1) {
        otherWidth = iconOnly;
        selectedWidth = total - otherWidth * (count - 1);
    }
    const bool compact = equal < needed && selected >= 0 && count > 1 && selectedWidth >= iconOnly;
    int left = 0;
    for (int i = 0; i < count; ++i) {
        ButtonGroupSegment segment;
        segment.left = left;
        if (!compact) {
            // The remainder of the division stays to the right of the last segment: 200 / 3 gives
            // 66 and an end at 198. Paint stretches the last button over it.
            segment.right = left + equal;
            segment.named = items_[i].icon == nullptr || equal >= needed;
        } else if (i == selected) {
            // What the integer division leaves over goes to the selected button.
            segment.right = left + total - otherWidth * (count - 1);
        } else {
            segment.right = left + otherWidth;
            segment.named = items_[i].icon == nullptr;
        }
        left = segment.right;
        segments.push_back(segment);
    }
    return segments;
}

void ButtonGroupCtrl::Redraw() const {
    if (Handle() != nullptr) {
        // No erasing is asked for, since Paint covers the whole client area from an off-screen
        // copy.
        InvalidateRect(Handle(), nullptr, FALSE);
    }
}

// Sets the bit on one item and clears it on the others; an index of -1 clears it everywhere. The
// result tells the caller whether a repaint is needed.
bool ButtonGroupCtrl::MarkOnly(int index, int bit) {
    bool changed = false;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const int state = i == index ? items_[i].state | bit : items_[i].state & ~bit;
        changed = changed || state != items_[i].state;
        items_[i].state = state;
    }
    return changed;
}

// Only the pressed look is dropped when the pointer changes buttons. pressedKey_ stays, so going
// back to the first button and releasing there still selects it, provided the pointer has not left
// the window.
void ButtonGroupCtrl::OnMouseMove(int x) {
    if (MarkOnly(HitTest(x), ButtonGroupItem::kHot)) {
        // Moving onto another button takes the press back from the one left.
        MarkOnly(-1, ButtonGroupItem::kPressed);
        Redraw();
    }
    // Leave tracking is requested once per visit; OnMouseLeave resets the flag for the next one.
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
    // A release between buttons, on another button than the pressed one, or on the button already
    // selected does nothing, and the parent is not told.
    if (index < 0 || items_[index].key != pressed || (items_[index].state & ButtonGroupItem::kSelected) != 0) {
        return;
    }
    // The selection is changed before the parent hears of it, so its handler already finds the new
    // state. SendMessageW returns only after that handler has run, and it may have refilled the
    // group, so the old index must not be used on items_ afterwards.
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
        // Needed even when nothing was painted, because it ends the paint started by BeginPaint.
        EndPaint(Handle(), &paint);
        handled = true;
        break;
    }
    case WM_ERASEBKGND:
        // Reports the background as erased, which avoids a flash of the class brush before Paint.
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
    case WM_SIZE:
        // The segments depend on the client width, so the tool rectangles must follow. The message
        // is left unhandled for further processing.
        UpdateTools();
        break;
    case WM_NOTIFY:
        if (auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            info != nullptr && info->hdr.hwndFrom == tooltip_ && info->hdr.code == TTN_GETDISPINFOW) {
            // Asked for at every showing, so a change of the interface language is followed.
            tipText_ = TipText(info->hdr.idFrom);
            // The tooltip reads the text through this pointer after the handler has returned, so
            // the string is kept in a member and not in a local.
            info->lpszText = tipText_.data();
            handled = true;
        }
        break;
    case WM_DESTROY:
        if (tooltip_ != nullptr) {
            DestroyWindow(tooltip_);
            // Makes a later UpdateTools return early and not send messages to a destroyed window.
            tooltip_ = nullptr;
        }
        break;
    default:
        break;
    }
}

// Looks for a font in the window itself, then its parent, then the stock objects, and keeps the
// first one found in font_. Measuring and painting both use it, which keeps widths and drawn text
// in step.
HFONT ButtonGroupCtrl::ResolveFont() const {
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
    // Without an off-screen surface nothing is drawn in this pass.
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

    const std::vector<ButtonGroupSegment> segments = Segments();
    const int count = static_cast<int>(segments.size());
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        // The segments count from the client edge and are moved here inside the one-pixel frame,
        // with a column left for the separator. In a client 200 wide with three equal items, the
        // first button covers 1 to 65, its separator is at 66 and the second starts at 67. The
        // separator is thus the very column that HitTest leaves out.
        const RECT rect{inner.left + segments[i].left, inner.top,
                        last ? inner.right : inner.left + segments[i].right - 1, inner.bottom};
        PaintItem(dc, items_[i], segments[i], rect, enabled, text, frame);
        if (!last) {
            DrawColouredLine(dc, rect.right, rect.top, rect.right, rect.bottom, group.outline);
        }
    }
    // Drawn last, so that the items cannot cover the rounded frame.
    DrawRoundOutline(client, dc, group.outline);

    // The old objects go back into the device context before the off-screen surface is ended.
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    offscreen.End();
}

// Draws the face first, then the icon with its mark, then the name. A selected item has its own
// face, so hovering over it or pressing it does not alter that face; of the computed colours it
// uses just the text colour.
void ButtonGroupCtrl::PaintItem(HDC dc, const ButtonGroupItem& item, const ButtonGroupSegment& segment,
                                const RECT& rect, bool enabled, COLORREF text, COLORREF frame) const {
    const bool selected = (item.state & ButtonGroupItem::kSelected) != 0;
    const ButtonColours colours =
        ComputeButtonColours(face_, (item.state & ButtonGroupItem::kHot) != 0, false,
                             (item.state & ButtonGroupItem::kPressed) != 0, selected, enabled, text, frame);
    const COLORREF accent = GetSysColor(enabled ? COLOR_HIGHLIGHT : COLOR_GRAYTEXT);
    const COLORREF selectedFace =
        Blend(face_ == DefaultColour ? GetSysColor(COLOR_BTNFACE) : face_, accent, kSelectedTint);
    if (selected) {
        // Plainly the chosen one on any face: tinted with the selection colour, framed and underlined in it.
        FillSolid(dc, rect, selectedFace);
        FrameWithColour(dc, rect, accent);
        const int bar = ui::ScaledToScreen(kSelectedBar);
        FillSolid(dc, RECT{rect.left, rect.bottom - bar, rect.right, rect.bottom}, accent);
    } else {
        FillTwoPartGradient(rect, dc, colours.c0, colours.c1, colours.c2, colours.c3, false);
    }
    const int height = rect.bottom - rect.top;
    int textLeft = rect.left + kTextGap;
    if (item.icon != nullptr) {
        // A named button keeps its icon in a square at the left end; otherwise the whole button is
        // used, which centres the icon.
        const RECT square = segment.named ? RECT{rect.left, rect.top, rect.left + height, rect.bottom} : rect;
        const int right = DrawIconCentred(square, dc, item.icon, true);
        if (item.onThisComputer) {
            // The icon's rectangle is worked back from its right edge: with right = 22 and a side
            // of 16 it spans 6 to 22. The mark needs the face behind it for its ring, hence the
            // tinted face on a selected item.
            const int side = IconSquareSide(dc);
            const int top = rect.top + (height - side) / 2;
            DrawThisComputerMark(dc, RECT{right - side, top, right, top + side}, selected ? selectedFace : colours.c2);
        }
        textLeft = right + kTextGap;
    }
    RECT textRect{textLeft, rect.top, rect.right - kTextGap, rect.bottom};
    // A button too narrow for any text is left with its icon. DT_NOPREFIX shows an ampersand in a
    // name as it is, and a name that is too long ends in an ellipsis.
    if (segment.named && textRect.right > textRect.left) {
        SetTextColor(dc, colours.text);
        DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &textRect,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
}

// Creates the group on the first call and rebuilds its buttons on later ones, so it can be called
// again when services or settings change. The service id serves as the item key, and is what the
// parent receives in UWM_GROUP_SELECT. If the window cannot be created, nothing happens.
void FillServiceButtons(ButtonGroupCtrl& group, HWND parent, const services::ServicesFactory& registry) {
    if (group.Handle() == nullptr && !group.Create(parent)) {
        return;
    }
    group.RemoveAllItems();
    const settings::Settings& options = settings::GetSettings();
    for (services::ITranslateService* service : registry.Services()) {
        if (service->IsVisible() && service->HasCapability(services::CapabilityTranslate) &&
            !options.IsServiceDisabled(service->GetId())) {
            group.AddItem(service->GetId(), service->GetName(), service->GetIcon(), RunsOnThisComputer(*service));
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
    // The rebuild dropped the old selection, so it is set again here. With no current service, or
    // one that got no button, no button is selected.
    group.SelectItem(current != nullptr ? current->GetId() : -1);
    group.SetFont(ui::DialogFont());
    group.Redraw();
}

} // namespace controls
