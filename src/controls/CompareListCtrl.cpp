/*
 * Shows one row per translation service with its icon, name, status and text, and lets the user
 * pick a finished row. A run starts with every row waiting; answers then arrive one at a time,
 * matched by run number and row index, until the run is cancelled or cleared. Every such change
 * goes through the same step, which measures the rows, rebuilds the window text and asks for a
 * repaint. Measuring caches each row's top and height in content coordinates. Painting and hit
 * testing both take their rectangles from that cache less the scroll position, so it must be
 * renewed whenever rows, font or width change.
 */
#include "controls/CompareListCtrl.h"

#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "controls/Drawing.h"
#include "controls/OffscreenDC.h"
#include "locale/Locale.h"
#include "resource.h"
#include "ui/Fonts.h"
#include "utils/TextFormat.h"
#include "utils/UniqueHandle.h"

namespace controls {
namespace {

// Unscaled sizes: each use passes them through Scaled first.
constexpr int kPadding = 4;
constexpr int kIconSize = 16;
constexpr int kLineGap = 2;
// A picked row's frame, as a selected item of a Windows 10 list; its face is the frame's colour laid thinly
// over the list's.
constexpr COLORREF kPickedFrame = RGB(38, 160, 218);
constexpr int kPickedFacePercent = 12;
constexpr int kSeparatorPercent = 12;

// The text drawn for a row: a waiting row has none yet.
const std::wstring& RowText(const CompareListRow& row) {
    // Static because the function returns a reference, which must outlive the call.
    static const std::wstring kNone;
    return row.state == CompareListRow::State::Waiting ? kNone : row.text;
}

// The part as one line of the list's window text: each run of tabs and line breaks becomes one space.
std::wstring OneLine(const std::wstring& part) {
    // The space is written only when another character follows, so runs at either end vanish:
    // "\ta\r\n\r\nb\n" becomes "a b". Changed relies on this, since it uses tabs and line breaks
    // as its own separators.
    std::wstring line;
    line.reserve(part.size());
    bool gap = false;
    for (wchar_t c : part) {
        if (c == L'\t' || c == L'\r' || c == L'\n') {
            gap = true;
            continue;
        }
        if (gap && !line.empty()) {
            line += L' ';
        }
        gap = false;
        line += c;
    }
    return line;
}

// A row's translation is drawn as the text field shows it: its lines kept, its tabs expanded, long lines wrapped.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;

} // namespace

// The window starts hidden and without a size; the caller places and shows it. The DPI is stored
// before SetTextFont, which computes heights from it and measures.
bool CompareListCtrl::Create(HWND parent, int id) {
    ui::WindowClassInfo windowClass;
    windowClass.name = L"CompareListCtrl";
    // Without CS_DBLCLKS the second press would arrive as another WM_LBUTTONDOWN, and the double
    // click would never be reported.
    windowClass.style = CS_DBLCLKS;
    windowClass.background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ui::WindowCreateInfo info;
    info.style = WS_CHILD | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS;
    info.exStyle = WS_EX_CLIENTEDGE;
    info.parent = parent;
    info.menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
    if (!ui::WindowImpl::Create(windowClass, info)) {
        return false;
    }
    dpi_ = ui::ScreenDpi();
    SetTextFont(L"", 0);
    return true;
}

// Cases that break count as handled; those that return leave the message to its default
// processing.
void CompareListCtrl::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(Handle(), &paint);
        if (dc != nullptr) {
            RECT client{};
            GetClientRect(Handle(), &client);
            OffscreenDC buffer;
            // If the buffer can't be set up, the same painting goes straight to the window.
            if (buffer.Begin(dc, &client)) {
                Paint(buffer.Get(), client);
                buffer.End();
            } else {
                Paint(dc, client);
            }
        }
        EndPaint(Handle(), &paint);
        break;
    }
    // Paint fills the whole client area itself, so erasing beforehand would only add flicker.
    case WM_ERASEBKGND:
        result = 1;
        break;
    // A new width wraps the texts differently, so the row heights have to be taken again.
    case WM_SIZE:
        Measure();
        InvalidateRect(Handle(), nullptr, FALSE);
        break;
    case WM_LBUTTONDOWN:
        SetFocus(Handle());
        OnClick({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, false);
        break;
    case WM_LBUTTONDBLCLK:
        OnClick({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, true);
        break;
    case WM_VSCROLL:
        OnScroll(LOWORD(wParam));
        break;
    case WM_MOUSEWHEEL:
        // One full wheel notch moves by Scaled(48) pixels, half a notch by half of that. Turning
        // the wheel forward gives a positive delta, which lowers the scroll position.
        ScrollTo(scroll_ - MulDiv(GET_WHEEL_DELTA_WPARAM(wParam), Scaled(48), WHEEL_DELTA));
        break;
    // In a dialog the arrow keys would otherwise move the focus and never reach WM_KEYDOWN here.
    case WM_GETDLGCODE:
        result = DLGC_WANTARROWS;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN) {
            OnScroll(wParam == VK_UP ? SB_LINEUP : SB_LINEDOWN);
            break;
        }
        return;
    default:
        return;
    }
    handled = true;
}

// Keeps each row's service and icon but resets its state, text and time, whatever the caller
// passed. The run number must not be 0, because Accept refuses everything while run_ is 0.
void CompareListCtrl::Begin(uint64_t run, std::vector<CompareListRow> rows) {
    run_ = run;
    rows_ = std::move(rows);
    for (CompareListRow& row : rows_) {
        row.state = CompareListRow::State::Waiting;
        row.text.clear();
        row.elapsedMs = 0;
    }
    picked_ = -1;
    scroll_ = 0;
    Changed();
}

// Answers from an earlier run, after Cancel or Clear, or for an index past the rows change nothing
// and return false. For example, once Begin has set run 8, a late answer of run 7 is refused. A
// second answer for the same row replaces the first.
bool CompareListCtrl::Accept(const services::CompareRow& row) {
    if (run_ == 0 || row.run != run_ || row.index >= rows_.size()) {
        return false;
    }
    CompareListRow& target = rows_[row.index];
    target.elapsedMs = row.elapsedMs;
    if (row.code == services::ResultCode::Success) {
        target.state = CompareListRow::State::Translated;
        target.record = row.record;
        target.text = row.record.translation;
    } else {
        target.state = CompareListRow::State::Failed;
        target.text = row.message;
    }
    Changed();
    return true;
}

// Rows that already have an answer keep it, and translated ones can still be picked. Zeroing the
// run makes Accept refuse answers that come later.
void CompareListCtrl::Cancel() {
    run_ = 0;
    for (CompareListRow& row : rows_) {
        if (row.state == CompareListRow::State::Waiting) {
            row.state = CompareListRow::State::Dropped;
        }
    }
    Changed();
}

void CompareListCtrl::Clear() {
    run_ = 0;
    rows_.clear();
    picked_ = -1;
    scroll_ = 0;
    Changed();
}

// The window text holds one line per row: name, status and text, separated by tabs. Even a row
// whose parts are all empty adds its two tabs, so an empty string here means the first row.
void CompareListCtrl::Changed() {
    Measure();
    std::wstring text;
    for (const CompareListRow& row : rows_) {
        text += (text.empty() ? L"" : L"\n") + OneLine(row.service.name) + L"\t" + OneLine(StatusText(row)) + L"\t" +
                OneLine(RowText(row));
    }
    if (Handle() != nullptr) {
        SetWindowTextW(Handle(), text.c_str());
    }
    InvalidateRect(Handle(), nullptr, FALSE);
}

// An index outside the rows clears the pick. The row's state isn't checked and the parent isn't
// told; OnClick does both.
void CompareListCtrl::SetPicked(int index) {
    picked_ = index >= 0 && static_cast<size_t>(index) < rows_.size() ? index : -1;
    InvalidateRect(Handle(), nullptr, FALSE);
}

// PtInRect leaves out the bottom edge, so a point on the border of two rows belongs to the lower
// one only.
int CompareListCtrl::HitTest(POINT point) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const RECT rect = RowRect(i);
        if (PtInRect(&rect, point) != FALSE) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Turns content coordinates into client ones: a row with top 120 and height 50 lies at 20 to 70
// when scrolled by 100. An index without a measurement gives an empty rectangle, which no point
// hits and Paint skips.
RECT CompareListCtrl::RowRect(size_t index) const {
    if (index >= tops_.size() || Handle() == nullptr) {
        return {};
    }
    RECT client{};
    GetClientRect(Handle(), &client);
    const int top = tops_[index] - scroll_;
    return {client.left, top, client.right, top + heights_[index]};
}

// Starts from the dialog font and replaces only what is given: an empty face or a size of 0 or
// less keeps the dialog font's own.
void CompareListCtrl::SetTextFont(const std::wstring& face, int points) {
    LOGFONTW font{};
    if (GetObjectW(ui::DialogFont(), sizeof(font), &font) == 0) {
        font.lfCharSet = DEFAULT_CHARSET;
    }
    // The face field holds LF_FACESIZE characters including the terminator, so a longer name is
    // ignored rather than cut.
    if (!face.empty() && face.size() < LF_FACESIZE) {
        face.copy(font.lfFaceName, face.size());
        font.lfFaceName[face.size()] = L'\0';
    }
    if (points > 0) {
        // A negative height asks for the character height without internal leading. There are 72
        // points to an inch, so 12 points at 96 DPI give -16.
        font.lfHeight = -MulDiv(points, dpi_, 72);
        font.lfWidth = 0;
    }
    font_.Reset(CreateFontIndirectW(&font));
    Measure();
    InvalidateRect(Handle(), nullptr, FALSE);
}

// Row heights don't depend on colours, so a repaint is enough.
void CompareListCtrl::SetColours(COLORREF back, COLORREF text) {
    ownColours_ = true;
    back_ = back;
    text_ = text;
    InvalidateRect(Handle(), nullptr, FALSE);
}

COLORREF CompareListCtrl::Dimmed() const {
    return ownColours_ ? Blend(back_, text_, 50) : GetSysColor(COLOR_GRAYTEXT);
}

// Falls back to the dialog font before SetTextFont has run or when the font could not be created.
HFONT CompareListCtrl::Font() const {
    return font_ ? font_.Get() : ui::DialogFont();
}

// Only translated rows react. The pick is set before the parent hears of it, and the row isn't
// used after the send, so the parent may change the list while handling the message. A double
// click sends two messages: lParam 0 for the first press, then 1.
void CompareListCtrl::OnClick(POINT point, bool doubleClick) {
    const int index = HitTest(point);
    if (index < 0 || rows_[index].state != CompareListRow::State::Translated) {
        return;
    }
    SetPicked(index);
    SendMessageW(GetParent(Handle()), UWM_COMPARE_PICK, static_cast<WPARAM>(index), doubleClick ? 1 : 0);
}

void CompareListCtrl::OnScroll(int request) {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int page = client.bottom - client.top;
    const int line = Scaled(24);
    switch (request) {
    case SB_LINEUP:
        ScrollTo(scroll_ - line);
        break;
    case SB_LINEDOWN:
        ScrollTo(scroll_ + line);
        break;
    case SB_PAGEUP:
        ScrollTo(scroll_ - page);
        break;
    case SB_PAGEDOWN:
        ScrollTo(scroll_ + page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The position is read from the scroll bar because the message itself carries only 16
        // bits, too few for content taller than 65535 pixels.
        SCROLLINFO info{sizeof(info), SIF_TRACKPOS};
        GetScrollInfo(Handle(), SB_VERT, &info);
        ScrollTo(info.nTrackPos);
        break;
    }
    case SB_TOP:
        ScrollTo(0);
        break;
    case SB_BOTTOM:
        // Deliberately past the end; ScrollTo limits it to the last valid position.
        ScrollTo(contentHeight_);
        break;
    default:
        break;
    }
}

void CompareListCtrl::ScrollTo(int position) {
    RECT client{};
    GetClientRect(Handle(), &client);
    // With 500 pixels of content in a 300 pixel client the limit is 200, so a request for 260 ends
    // at 200. When everything fits, the limit is 0.
    const int most = std::max(0, contentHeight_ - static_cast<int>(client.bottom - client.top));
    position = std::clamp(position, 0, most);
    if (position != scroll_) {
        scroll_ = position;
        SetScrollPos(Handle(), SB_VERT, scroll_, TRUE);
        InvalidateRect(Handle(), nullptr, FALSE);
    }
}

void CompareListCtrl::Measure() {
    // Both arrays get one entry per row before the early returns, so they match rows_ even without
    // a window; the rows then have height 0.
    tops_.assign(rows_.size(), 0);
    heights_.assign(rows_.size(), 0);
    contentHeight_ = 0;
    if (Handle() == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(Handle(), &client);
    HDC dc = GetDC(Handle());
    if (dc == nullptr) {
        return;
    }
    // RowHeight measures with whatever font the DC holds, so the list's font has to be selected
    // first.
    HGDIOBJ old = SelectObject(dc, Font());
    const int textWidth = std::max(1, static_cast<int>(client.right - client.left) - 2 * Scaled(kPadding));
    int top = 0;
    for (size_t i = 0; i < rows_.size(); ++i) {
        tops_[i] = top;
        heights_[i] = RowHeight(dc, rows_[i], textWidth);
        top += heights_[i];
    }
    contentHeight_ = top;
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);

    // The scroll bar shows only when the rows are taller than the list (its going resizes and measures again).
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS};
    info.nMin = 0;
    // The range includes its end, so the bar's last position is nMax - nPage + 1: for 500 pixels
    // of content and 300 visible, 499 - 300 + 1 = 200, the same limit ScrollTo uses.
    info.nMax = std::max(0, contentHeight_ - 1);
    info.nPage = static_cast<UINT>(client.bottom - client.top);
    const int most = std::max(0, contentHeight_ - static_cast<int>(client.bottom - client.top));
    // Content may have shrunk since the last scroll; the old position could lie past its end.
    scroll_ = std::clamp(scroll_, 0, most);
    info.nPos = scroll_;
    // Must stay the last step: showing or hiding the bar changes the client width and can re-enter
    // Measure through WM_SIZE, whose newer results must not be overwritten.
    SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
}

// An empty text still takes one line, so a row doesn't grow when a one-line answer arrives. With
// unscaled sizes and a 15 pixel line, that makes 8 + 16 + 2 + 15 = 41. PaintRow lays out with the
// same sums, so the two must change together.
int CompareListCtrl::RowHeight(HDC dc, const CompareListRow& row, int textWidth) const {
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int headerHeight = std::max(Scaled(kIconSize), static_cast<int>(metrics.tmHeight));
    const std::wstring& text = RowText(row);
    int textHeight = metrics.tmHeight;
    if (!text.empty()) {
        RECT measured{0, 0, textWidth, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, kTextFormat | DT_CALCRECT);
        textHeight = std::max(textHeight, static_cast<int>(measured.bottom));
    }
    return 2 * Scaled(kPadding) + headerHeight + Scaled(kLineGap) + textHeight;
}

// The height isn't limited, only the width. The result is a window size, frame included.
SIZE CompareListCtrl::PreferredSize(int maxWidth) const {
    if (Handle() == nullptr) {
        return {};
    }
    // The frame, and room for the scroll bar, which comes when the rows are taller than the list.
    RECT frame{0, 0, 100, 100};
    // A 100 by 100 probe shows what the frame adds: whatever exceeds 100 is border.
    AdjustWindowRectEx(&frame, 0, FALSE, static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    const int chrome = (frame.right - frame.left - 100) + GetSystemMetrics(SM_CXVSCROLL);
    const int chromeHeight = frame.bottom - frame.top - 100;
    const int padding = Scaled(kPadding);
    // For a maxWidth of 400, a chrome of 21 and a padding of 4, the text may be 400 - 21 - 8 = 371
    // wide.
    const int widest = std::max(1, maxWidth - chrome - 2 * padding);
    HDC dc = GetDC(Handle());
    if (dc == nullptr) {
        return {};
    }
    HGDIOBJ old = SelectObject(dc, Font());
    int width = 0;
    int height = 0;
    for (const CompareListRow& row : rows_) {
        // The header: the icon, the name and the status, a padding apart.
        const std::wstring status = StatusText(row);
        SIZE name{};
        SIZE state{};
        GetTextExtentPoint32W(dc, row.service.name.c_str(), static_cast<int>(row.service.name.size()), &name);
        GetTextExtentPoint32W(dc, status.c_str(), static_cast<int>(status.size()), &state);
        width = std::max(width, static_cast<int>(Scaled(kIconSize) + 2 * padding + name.cx + state.cx));
        const std::wstring& text = RowText(row);
        if (!text.empty()) {
            RECT measured{0, 0, widest, 0};
            DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, kTextFormat | DT_CALCRECT);
            width = std::max(width, static_cast<int>(measured.right));
        }
        height += RowHeight(dc, row, widest);
    }
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    return {std::min(maxWidth, width + 2 * padding + chrome), height + chromeHeight};
}

// Translated and failed rows both show their elapsed time; a dropped row shows nothing.
std::wstring CompareListCtrl::StatusText(const CompareListRow& row) const {
    switch (row.state) {
    case CompareListRow::State::Waiting:
        return locale::GetString(IDS_COMPARE_WAITING);
    case CompareListRow::State::Dropped:
        return {};
    default:
        return utils::FillPlaceholders(locale::GetString(IDS_COMPARE_ELAPSED), {std::to_wstring(row.elapsedMs)});
    }
}

void CompareListCtrl::Paint(HDC dc, const RECT& client) const {
    const utils::UniqueBrush back(CreateSolidBrush(Back()));
    FillRect(dc, &client, back.Get());
    HGDIOBJ old = SelectObject(dc, Font());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const RECT rect = RowRect(i);
        // Rows wholly above or below the visible area are skipped.
        if (rect.bottom > client.top && rect.top < client.bottom) {
            PaintRow(dc, rows_[i], rect, static_cast<int>(i) == picked_);
        }
    }
    SelectObject(dc, old);
}

void CompareListCtrl::PaintRow(HDC dc, const CompareListRow& row, const RECT& rect, bool picked) const {
    if (picked) {
        const utils::UniqueBrush face(CreateSolidBrush(Blend(Back(), kPickedFrame, kPickedFacePercent)));
        const utils::UniqueBrush frame(CreateSolidBrush(kPickedFrame));
        FillRect(dc, &rect, face.Get());
        FrameRect(dc, &rect, frame.Get());
    } else {
        const utils::UniqueBrush line(CreateSolidBrush(Blend(Back(), Text(), kSeparatorPercent)));
        // The separator takes the row's own last pixel line, inside the bottom padding, so it
        // needs no extra height.
        const RECT bottom{rect.left, rect.bottom - 1, rect.right, rect.bottom};
        FillRect(dc, &bottom, line.Get());
    }
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int padding = Scaled(kPadding);
    const int icon = Scaled(kIconSize);
    const int headerHeight = std::max(icon, static_cast<int>(metrics.tmHeight));
    int x = rect.left + padding;
    const int top = rect.top + padding;
    // A service without an icon keeps the icon's room: the names stand in one column.
    if (row.icon != nullptr) {
        DrawIconEx(dc, x, top + (headerHeight - icon) / 2, row.icon, icon, icon, 0, nullptr, DI_NORMAL);
    }
    x += icon + padding;
    const COLORREF normal = Text();
    const COLORREF dimmed = Dimmed();

    const std::wstring status = StatusText(row);
    SIZE statusSize{};
    GetTextExtentPoint32W(dc, status.c_str(), static_cast<int>(status.size()), &statusSize);
    // The status is placed first because its width decides where the name must end. In a row from
    // 0 to 300 with padding 4 and a 50 pixel status, the status spans 246 to 296 and the name
    // stops at 242, with an ellipsis if it is longer.
    RECT statusRect{rect.right - padding - statusSize.cx, top, rect.right - padding, top + headerHeight};
    SetTextColor(dc, dimmed);
    DrawTextW(dc, status.c_str(), static_cast<int>(status.size()), &statusRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_RIGHT);

    RECT nameRect{x, top, statusRect.left - padding, top + headerHeight};
    SetTextColor(dc, normal);
    DrawTextW(dc, row.service.name.c_str(), static_cast<int>(row.service.name.size()), &nameRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);

    const std::wstring& text = RowText(row);
    // This width equals Measure's textWidth, and the format flags are the same, so lines break
    // where they were measured.
    RECT textRect{rect.left + padding, top + headerHeight + Scaled(kLineGap), rect.right - padding,
                  rect.bottom - padding};
    SetTextColor(dc, row.state == CompareListRow::State::Translated ? normal : dimmed);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, kTextFormat);
}

} // namespace controls
