/*
 * Shows the stored translations in an owner-drawn list, where each row holds a pointer to the
 * history store's entry instead of a copy. Opening the dialog fills the list and registers the
 * window with the store, the locale and the message filter; from then on the store's callbacks
 * keep the rows in step, and destroying the window undoes the registrations. Commands act on the
 * selected row. Opening an entry goes through a worker request, and its reply is passed to the
 * main window's callback.
 */
#include "windows/history/HistoryWindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <memory>

#include "capture/SetClipboardText.h"
#include "controls/WindowPlacement.h"
#include "controls/WindowStyle.h"
#include "history/HistoryStore.h"
#include "languages/Languages.h"
#include "locale/Locale.h"
#include "resource.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "ui/ControlHelpers.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "utils/PostedObject.h"
#include "utils/TextFormat.h"
#include "utils/UniqueHandle.h"
#include "windows/TranslationHeader.h"

namespace windows {

namespace {

// The locale's record for this window: the caption and the buttons' texts.
constexpr UINT kLocaleWindowId = 3;
constexpr COLORREF kSelectedBack = RGB(168, 202, 236);
constexpr COLORREF kHeaderBack = RGB(240, 240, 240);
constexpr COLORREF kSeparator = RGB(128, 128, 128);
// At 96 dots per inch: the smallest line height, and where flags and texts start.
constexpr int kMinLineHeight = 11;
constexpr int kFlagLeft = 2;
// The space between a flag and its text.
constexpr int kFlagGap = 4;

// Measures with the font selected in `dc` at that moment, so callers select the font they mean
// before calling.
int ZeroHeight(HDC dc) {
    SIZE size{};
    GetTextExtentPoint32W(dc, L"0", 1, &size);
    return size.cy;
}

// Line breaks become spaces so that each text stays on its one line.
std::wstring OneLine(const std::wstring& text) {
    std::wstring line;
    line.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The pair counts as one break: "a\r\nb" becomes "a b". A lone carriage return or line
        // feed is copied as it is; DT_SINGLELINE in DrawItem keeps it from starting a new line.
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            line.push_back(L' ');
            ++i;
        } else {
            line.push_back(text[i]);
        }
    }
    return line;
}

// The short forms of the interface language; a user whose own locale is of that language keeps
// their region's (an English interface in Britain shows British dates).
std::wstring DateLocaleName() {
    wchar_t user[LOCALE_NAME_MAX_LENGTH] = {};
    // On failure the buffer is made an empty string, so an undefined name is not passed on.
    if (GetUserDefaultLocaleName(user, LOCALE_NAME_MAX_LENGTH) == 0) {
        user[0] = L'\0';
    }
    return utils::LocaleOfLanguage(languages::LocaleName(locale::GetLocale().LanguageNumber()), user);
}

} // namespace

HistoryWindow::~HistoryWindow() {
    // The observers' unregistering runs in OnDestroy, which needs the object.
    Destroy();
}

void HistoryWindow::ShowHistoryWindow(HWND owner) {
    if (!Exists()) {
        if (!CreateModelessDialog(IDD_HISTORY, owner)) {
            return;
        }
    }
    // SW_SHOW would leave a minimized window minimized; only SW_RESTORE brings it back to its
    // former size.
    if (IsIconic(Handle())) {
        ShowWindow(Handle(), SW_RESTORE);
    } else {
        ShowWindow(Handle(), SW_SHOW);
    }
    SetForegroundWindow(Handle());
}

// Stores the placement together with the DPI it was taken at, the pair that OnInitDialog hands
// back when the window is next opened. With no window open the stored values stay as they are.
void HistoryWindow::SavePlacement() {
    if (Exists()) {
        settings::Settings& settings = settings::GetSettings();
        static_cast<void>(controls::SaveWindowPlacement(Handle(), settings.windowHistoryPlacement,
                                                        settings.windowHistoryPlacementDpi));
    }
}

// Turns a length at 96 DPI into one at dpi_, rounded to the nearest pixel: at 120 DPI, 11 becomes
// 13.75 and so 14. OnInitDialog must have set dpi_ first.
int HistoryWindow::Scaled(int pixels) const {
    return MulDiv(pixels, dpi_, USER_DEFAULT_SCREEN_DPI);
}

// Language numbers are one ahead of the image indexes: language 1 uses image 0, language 2 image
// 1. A number that is no real language also gets image 0, so the index is not negative.
int HistoryWindow::FlagImage(int language) {
    return languages::IsRealLanguage(language) ? language - 1 : 0;
}

// Joins the parts as "<date and time> - English to Spanish (Apertium)". The text is made anew at
// each drawing, which is why a repaint is enough after a change of locale.
std::wstring HistoryWindow::HeaderText(const services::TranslateData& entry) {
    // The stored count is local wall-clock time already: no time-zone conversion.
    const std::wstring when = utils::ShortDateTime(entry.time, DateLocaleName());
    std::wstring service;
    // A failed lookup must not leave a partial name in the header; the parentheses are then empty.
    if (!services::GetServicesFactory().GetServiceName(entry.serviceId, service)) {
        service.clear();
    }
    return when + L" - " + LanguagePairHeader(entry.sourceLang, entry.translationLang) + L" (" + service + L")";
}

void HistoryWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    // The two helpers see each message before the window does, and one that marks it handled ends
    // the processing here. `handled` stays unset for WM_DESTROY below, as OnDestroy only adds the
    // window's own cleanup.
    layout_.ProcessMessage(message, wParam, lParam, result, handled);
    if (handled) {
        return;
    }
    topmost_.ProcessMessage(message, wParam, lParam, result, handled);
    if (handled) {
        return;
    }
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        // TRUE lets the dialog manager give the focus to the first control that can take it.
        result = TRUE;
        handled = true;
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_MEASUREITEM:
        if (wParam == IDC_HISTORY_LIST) {
            MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            result = TRUE;
            handled = true;
        }
        break;
    case WM_DRAWITEM:
        if (wParam == IDC_HISTORY_LIST) {
            DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            result = TRUE;
            handled = true;
        }
        break;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == list_) {
            OnContextMenu(lParam);
            handled = true;
        }
        break;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        handled = true;
        break;
    case worker::UWM_REQUEST_DONE:
        OnRequestDone(wParam);
        handled = true;
        break;
    default:
        break;
    }
}

void HistoryWindow::OnInitDialog() {
    HWND dialog = Handle();
    // Must come before MeasureItem, which scales its lengths by dpi_.
    dpi_ = ui::ScreenDpi();

    list_ = GetDlgItem(dialog, IDC_HISTORY_LIST);
    // The list asked for its item height while the dialog was being made, before
    // this object was bound to it: the height is set again now.
    MEASUREITEMSTRUCT measure{};
    MeasureItem(measure);
    SendMessageW(list_, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(measure.itemHeight));
    SendMessageW(dialog, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_HISTORY, GetSystemMetrics(SM_CXSMICON))));
    // list_ is set and filled before the window registers as an observer, because the callbacks
    // send their messages to it and expect the rows to match the store.
    Refill();
    OnLocaleChanged();
    history::GetHistoryStore().Register(this);
    locale::GetLocale().Register(this);
    ui::RegisterMessageFilter(this);
    settingsChanged_.Start();
    static_cast<void>(controls::ApplyWindowStyle(dialog));

    SetWindowLongPtrW(dialog, GWL_STYLE, GetWindowLongPtrW(dialog, GWL_STYLE) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    // The list is tied to all four edges and takes up the growth of the dialog; the buttons keep
    // their size, Clear at the bottom left and OK at the bottom right.
    layout_.AddControl(IDC_HISTORY_LIST, controls::kLayoutLeft, controls::kLayoutTop, controls::kLayoutRight,
                       controls::kLayoutBottom);
    layout_.AddControl(IDC_HISTORY_CLEAR, controls::kLayoutLeft, controls::kLayoutKeepSize, controls::kLayoutKeepSize,
                       controls::kLayoutBottom);
    layout_.AddControl(IDOK, controls::kLayoutKeepSize, controls::kLayoutKeepSize, controls::kLayoutRight,
                       controls::kLayoutBottom);
    const settings::Settings& settings = settings::GetSettings();
    // Comes last, so that when restoring changes the size, layout_ already knows the controls it
    // has to move.
    controls::RestoreWindowPlacement(dialog, settings.windowHistoryPlacement, settings.windowHistoryPlacementDpi);
}

void HistoryWindow::OnDestroy() {
    // Comes first, while the window still has its position and size to read.
    SavePlacement();
    static_cast<void>(controls::RemoveWindowStyle(Handle()));
    settingsChanged_.Stop();
    ui::UnregisterMessageFilter(this);
    locale::GetLocale().Unregister(this);
    history::GetHistoryStore().Unregister(this);
    list_ = nullptr;
}

void HistoryWindow::OnLocaleChanged() {
    // The English texts are set first and stay wherever the locale's record for this window
    // supplies nothing.
    SetWindowTextW(Handle(), L"History");
    SetDlgItemTextW(Handle(), IDC_HISTORY_CLEAR, L"Clear");
    SetDlgItemTextW(Handle(), IDOK, L"OK");
    static_cast<void>(locale::GetLocale().ApplyTexts(Handle(), kLocaleWindowId));
    InvalidateRect(Handle(), nullptr, TRUE);
    // The dialog clips its children: the headers' dates are drawn again in the new forms.
    if (list_ != nullptr) {
        InvalidateRect(list_, nullptr, TRUE);
    }
}

// IsDialogMessageW gives this modeless dialog its keyboard handling: Tab moves the focus, and
// Enter and Esc reach OnCommand, Esc as IDCANCEL. True means the message has been dealt with and
// must not be dispatched again.
bool HistoryWindow::FilterMessage(MSG& message, HACCEL) {
    return Exists() && IsDialogMessageW(Handle(), &message) != FALSE;
}

void HistoryWindow::OnCommand(WORD id, WORD code) {
    switch (id) {
    case IDOK:
    case IDCANCEL:
        // The result is dropped, so a failed save does not keep the window open.
        static_cast<void>(history::GetHistoryStore().Save());
        Destroy();
        break;
    case IDC_HISTORY_LIST:
        if (code == LBN_DBLCLK) {
            OnDoubleClick();
        }
        break;
    case IDC_HISTORY_CLEAR:
        // Here and in the delete command only the store is changed. The rows follow through
        // OnHistoryCleared and OnHistoryRemoved.
        history::GetHistoryStore().Clear();
        break;
    case ID_HISTORY_OPEN:
        OpenEntry(SelectedEntry());
        break;
    case ID_HISTORY_COPY_TRANSLATION:
        CopyTranslation();
        break;
    case ID_HISTORY_DELETE:
        if (const services::TranslateData* entry = SelectedEntry()) {
            history::GetHistoryStore().Remove(entry);
        }
        break;
    default:
        break;
    }
}

// Gives the store's own entry, not a copy, or null when no row is selected. Use the pointer at
// once: it is good only as long as the store keeps the entry.
const services::TranslateData* HistoryWindow::SelectedEntry() const {
    const LRESULT index = SendMessageW(list_, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) {
        return nullptr;
    }
    const LRESULT data = SendMessageW(list_, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<const services::TranslateData*>(data);
}

void HistoryWindow::OpenEntry(const services::TranslateData* entry) {
    if (entry == nullptr) {
        return;
    }
    // One request at a time: while another is running, a further attempt to open an entry is
    // ignored, not queued. The finished request comes back as UWM_REQUEST_DONE and ends in
    // OnRequestDone.
    if (!requests_.IsIdle()) {
        return;
    }
    // The request carries its own copy: the entry may be deleted before the main window shows it.
    worker::Request request;
    request.action = worker::Action::Render;
    request.record = *entry;
    static_cast<void>(requests_.Submit(request, Handle()));
}

void HistoryWindow::OnRequestDone(WPARAM token) {
    // TakePosted hands over the reply behind the token, and the unique_ptr frees it on return,
    // even when no callback is set or the action is a different one.
    const std::unique_ptr<worker::Reply> reply = utils::TakePosted<worker::Reply>(Handle(), token);
    if (reply != nullptr && reply->request.action == worker::Action::Render && openInMainWindow_) {
        openInMainWindow_(reply->record);
    }
}

void HistoryWindow::CopyTranslation() {
    if (const services::TranslateData* entry = SelectedEntry()) {
        static_cast<void>(capture::SetClipboardText(entry->translation, Handle()));
    }
}

void HistoryWindow::OnDoubleClick() {
    const LRESULT index = SendMessageW(list_, LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) {
        return;
    }
    RECT item{};
    if (SendMessageW(list_, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) == LB_ERR) {
        return;
    }
    // The list reports the row in its own client coordinates, while GetCursorPos works in screen
    // coordinates. The rectangle is converted as two points.
    MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&item), 2);
    POINT cursor{};
    GetCursorPos(&cursor);
    // A double-click below the last item leaves the last one selected: it opens nothing.
    if (PtInRect(&item, cursor)) {
        OpenEntry(SelectedEntry());
    }
}

void HistoryWindow::OnContextMenu(LPARAM lParam) {
    POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    POINT point = screen;
    ScreenToClient(list_, &point);
    RECT client{};
    GetClientRect(list_, &client);
    // Leaves out clicks on the scroll bar or border. A menu opened from the keyboard arrives as
    // (-1, -1), which normally lies outside the list too, so no menu appears.
    if (!PtInRect(&client, point)) {
        return;
    }
    const LRESULT hit = SendMessageW(list_, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    // The high word tells that the point lies outside every item.
    if (HIWORD(hit) != 0) {
        return;
    }
    const int index = LOWORD(hit);
    // The menu's commands work on SelectedEntry, so the row under the pointer has to be selected
    // before the menu opens.
    SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    const utils::UniqueMenu menu(LoadMenuW(Instance(), MAKEINTRESOURCEW(IDR_HISTORY_MENU)));
    if (!menu) {
        return;
    }
    // The items' texts are strings under their command ids, so a locale can replace them.
    for (UINT id : {ID_HISTORY_OPEN, ID_HISTORY_COPY_TRANSLATION, ID_HISTORY_DELETE}) {
        ui::SetMenuItemText(GetSubMenu(menu.Get(), 0), id, false, locale::GetString(id));
    }
    // The choice arrives as a WM_COMMAND to this window and is carried out in OnCommand. The call
    // returns once the popup has closed, so `menu` outlives its use.
    TrackPopupMenu(GetSubMenu(menu.Get(), 0), TPM_RIGHTBUTTON, screen.x, screen.y, 0, Handle(), nullptr);
}

// One height serves all rows: a header line, two text lines and the gaps DrawItem leaves. At 96
// DPI with a header height of 13 and a text height of 16 this is 13 + 4 + 32 = 49. Change the gaps
// here and in DrawItem together.
void HistoryWindow::MeasureItem(MEASUREITEMSTRUCT& item) {
    const utils::ScopedDC dc(Handle());
    const int dialogHeight = ZeroHeight(dc.Get());
    const utils::ScopedSelectObject selected(dc.Get(), ui::TextFont());
    const int textHeight = ZeroHeight(dc.Get());
    const int minimum = Scaled(kMinLineHeight);
    item.itemHeight =
        static_cast<UINT>(std::max(dialogHeight, minimum) + Scaled(4) + 2 * std::max(textHeight, minimum));
}

void HistoryWindow::DrawItem(const DRAWITEMSTRUCT& item) {
    // An empty list asks for drawing with item number -1, to show the focus; there is no entry
    // behind it.
    if (item.itemID == static_cast<UINT>(-1)) {
        return;
    }
    const auto* entry = reinterpret_cast<const services::TranslateData*>(item.itemData);
    if (entry == nullptr) {
        return;
    }
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    // Keeps the row's last pixel line for the separator. FillRect leaves out the bottom edge, so
    // the line drawn at r.bottom is not part of the filled area.
    r.bottom -= 1;
    const int headerHeight = ZeroHeight(dc);

    if ((item.itemState & ODS_SELECTED) != 0) {
        SetDCBrushColor(dc, kSelectedBack);
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    } else {
        RECT band{r.left, r.top, r.right, r.top + headerHeight + 1};
        SetDCBrushColor(dc, kHeaderBack);
        FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        RECT rest{r.left, r.top + headerHeight + 1, r.right, r.bottom};
        FillRect(dc, &rest, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, kSeparator);
    MoveToEx(dc, r.left, r.bottom, nullptr);
    LineTo(dc, r.right, r.bottom);
    SelectObject(dc, oldPen);

    // The margins are taken off only after the background and separator have been drawn across the
    // full width.
    r.left += Scaled(2);
    r.right -= Scaled(4);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, RGB(0, 0, 0));
    // DT_NOPREFIX shows an "&" in the user's text as it is instead of underlining the next letter;
    // text that is too long ends in an ellipsis.
    constexpr UINT kLine = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;

    // Drawn before TextFont is selected, so the header appears in the font the DC came with, the
    // same one headerHeight was measured in.
    std::wstring header = HeaderText(*entry);
    RECT headerRect{r.left, r.top, r.right, r.top + headerHeight};
    DrawTextW(dc, header.c_str(), static_cast<int>(header.size()), &headerRect, kLine);

    HGDIOBJ oldFont = SelectObject(dc, ui::TextFont());
    const int lineHeight = ZeroHeight(dc);
    HIMAGELIST flags = ui::FlagImageList();
    // The strip is the one drawn for the scale: centred on the line by its own height, the text after it.
    int flagWidth = 0;
    // These starting values stand if the size cannot be read.
    int flagHeight = kMinLineHeight;
    ImageList_GetIconSize(flags, &flagWidth, &flagHeight);
    // A line of 16 and a flag of 11 give 5 / 2 = 2 pixels above the flag. A flag taller than the
    // line gives a negative offset and starts above it.
    const int flagOffset = (lineHeight - flagHeight) / 2;
    const int flagX = item.rcItem.left + Scaled(kFlagLeft);
    const int textLeft = flagX + flagWidth + Scaled(kFlagGap);

    const int sourceTop = r.top + headerHeight + Scaled(2);
    RECT sourceRect{textLeft, sourceTop, r.right, sourceTop + lineHeight};
    ImageList_Draw(flags, FlagImage(entry->sourceLang), dc, flagX, sourceTop + flagOffset, ILD_TRANSPARENT);
    const std::wstring source = OneLine(entry->text);
    DrawTextW(dc, source.c_str(), static_cast<int>(source.size()), &sourceRect, kLine);

    const int translationTop = sourceTop + lineHeight + Scaled(2);
    RECT translationRect{textLeft, translationTop, r.right, r.bottom};
    ImageList_Draw(flags, FlagImage(entry->translationLang), dc, flagX, translationTop + flagOffset, ILD_TRANSPARENT);
    const std::wstring translation = OneLine(entry->translation);
    DrawTextW(dc, translation.c_str(), static_cast<int>(translation.size()), &translationRect, kLine);

    // The DC belongs to the list and is only lent for this row, so font, colour and mode go back
    // to what they were.
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}

void HistoryWindow::Refill() {
    // Drawing is off while the rows are replaced, which avoids a repaint for each one. Turning it
    // on again does not repaint by itself, hence the InvalidateRect at the end.
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    const history::HistoryStore& store = history::GetHistoryStore();
    for (size_t i = 0; i < store.Count(); ++i) {
        AppendItem(*store.At(i));
    }
    const LRESULT count = SendMessageW(list_, LB_GETCOUNT, 0, 0);
    if (count > 0) {
        // Rows follow the store's order, with additions at the end, so the last row is selected;
        // this also scrolls it into view.
        SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
    }
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    if (list_ != nullptr) {
        InvalidateRect(list_, nullptr, TRUE);
    }
}

// The row keeps the address of `entry`, so pass the store's own object and never a temporary copy.
void HistoryWindow::AppendItem(const services::TranslateData& entry) {
    // No strings: the item's data is the store's entry.
    SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&entry));
}

void HistoryWindow::OnHistoryAdded(const services::TranslateData& entry) {
    // Makes room by dropping rows from the top, the oldest ones, until the count is below
    // kMaxEntries: a full list loses one row and gains one. An error from LB_GETCOUNT is negative
    // and ends the loop.
    while (SendMessageW(list_, LB_GETCOUNT, 0, 0) >= static_cast<LRESULT>(history::HistoryStore::kMaxEntries)) {
        SendMessageW(list_, LB_DELETESTRING, 0, 0);
    }
    const LRESULT index = SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&entry));
    // LB_ADDSTRING reports failure with a negative number, in which case the selection stays where
    // it was.
    if (index >= 0) {
        SendMessageW(list_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
}

void HistoryWindow::OnHistoryRemoved(const services::TranslateData& entry) {
    const LRESULT count = SendMessageW(list_, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // Compares addresses, not contents, so of two entries with the same text only the removed
        // one loses its row. An entry without a row changes nothing.
        if (SendMessageW(list_, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == reinterpret_cast<LRESULT>(&entry)) {
            SendMessageW(list_, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
            return;
        }
    }
}

// No single entry is named here, so all rows are rebuilt, and the selection moves to the last one.
void HistoryWindow::OnHistoryChanged() {
    Refill();
}

void HistoryWindow::OnHistoryCleared() {
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
}

} // namespace windows
