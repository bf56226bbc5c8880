#include "windows/keyboard/KeyboardWindow.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "capture/MakeKeyInput.h"
#include "controls/Drawing.h"
#include "controls/HotKeyText.h"
#include "controls/LanguageList.h"
#include "controls/OffscreenDC.h"
#include "controls/WindowPlacement.h"
#include "controls/WindowStyle.h"
#include "locale/Locale.h"
#include "resource.h"
#include "settings/Settings.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "utils/UniqueHandle.h"

namespace windows {

namespace {

constexpr COLORREF kOutline = RGB(114, 120, 128);
constexpr COLORREF kHover = RGB(251, 208, 72);
constexpr int kCharacterWidth = 30;
constexpr int kKeyPitch = 31;
// Between the lowest keys and the language list, at 96 dots per inch.
constexpr int kListGap = 7;
// How often the keyboard looks whether another window came to the foreground (Wine gives no event for it).
constexpr UINT_PTR kForegroundTimer = 1;
constexpr UINT kForegroundTimerMs = 200;
// The modifiers a release sends around the key it modifies, in this order.
constexpr WORD kModifiers[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_LMENU, VK_RMENU};

KeyboardKey FunctionKey(WORD virtualKey, int left, int top, int right, int bottom) {
    KeyboardKey key;
    key.virtualKey = virtualKey;
    key.rect = {left, top, right, bottom};
    return key;
}

// Character keys `first` to `last`, the first at `left`, each a pitch further.
void AddCharacterKeys(std::vector<KeyboardKey>& keys, WORD first, WORD last, int left, int top) {
    for (WORD position = first; position <= last; ++position) {
        KeyboardKey key;
        key.position = position;
        // Positions 14 to 25 starting at 54 put position 14 at 54 to 84 and position 25 at 395 to
        // 425, so position 13 can follow at 426.
        const int x = left + kKeyPitch * (position - first);
        key.rect = {x, top, x + kCharacterWidth, top + 20};
        keys.push_back(key);
    }
}

// The keys as they are at 96 dots per inch on a dialog of the design size.
std::vector<KeyboardKey> DesignKeys() {
    std::vector<KeyboardKey> keys;
    keys.push_back(FunctionKey(VK_ESCAPE, 6, 6, 36, 26));
    static const int kGroupLeft[] = {50, 191, 333};
    for (int i = 0; i < 12; ++i) {
        const int left = kGroupLeft[i / 4] + kKeyPitch * (i % 4);
        keys.push_back(FunctionKey(static_cast<WORD>(VK_F1 + i), left, 6, left + 30, 26));
    }
    AddCharacterKeys(keys, 0, 12, 6, 27);
    keys.push_back(FunctionKey(VK_BACK, 409, 27, 456, 47));
    keys.push_back(FunctionKey(VK_TAB, 6, 48, 53, 68));
    AddCharacterKeys(keys, 14, 25, 54, 48);
    AddCharacterKeys(keys, 13, 13, 426, 48);
    keys.push_back(FunctionKey(VK_CAPITAL, 6, 69, 61, 89));
    AddCharacterKeys(keys, 26, 36, 62, 69);
    keys.push_back(FunctionKey(VK_RETURN, 403, 69, 456, 89));
    keys.push_back(FunctionKey(VK_LSHIFT, 6, 90, 77, 110));
    AddCharacterKeys(keys, 38, 47, 78, 90);
    keys.push_back(FunctionKey(VK_RSHIFT, 388, 90, 456, 110));
    keys.push_back(FunctionKey(VK_LCONTROL, 6, 111, 50, 131));
    keys.push_back(FunctionKey(VK_LWIN, 51, 111, 84, 131));
    keys.push_back(FunctionKey(VK_LMENU, 85, 111, 124, 131));
    keys.push_back(FunctionKey(VK_SPACE, 125, 111, 248, 131));
    keys.push_back(FunctionKey(VK_RMENU, 249, 111, 291, 131));
    keys.push_back(FunctionKey(VK_APPS, 292, 111, 332, 131));
    // The arrow keys show a drawn arrow (DrawArrow), not a label.
    keys.push_back(FunctionKey(VK_UP, 333, 111, 363, 131));
    keys.push_back(FunctionKey(VK_DOWN, 364, 111, 394, 131));
    keys.push_back(FunctionKey(VK_LEFT, 395, 111, 425, 131));
    keys.push_back(FunctionKey(VK_RIGHT, 426, 111, 456, 131));
    return keys;
}

// Caps Lock is not among the modifiers, so its latch outlasts the next typed key and ReleaseKey
// sends it as an ordinary key.
bool IsModifier(WORD virtualKey) {
    for (WORD modifier : kModifiers) {
        if (modifier == virtualKey) {
            return true;
        }
    }
    return false;
}

// The pointer leads into the key vector and stays valid as long as no key is added or removed.
// Character keys share the code 0, so this search suits function keys.
KeyboardKey* FindFunctionKey(KeyboardKeys& keys, WORD virtualKey) {
    for (KeyboardKey& key : keys.keys) {
        if (key.virtualKey == virtualKey) {
            return &key;
        }
    }
    return nullptr;
}

bool IsLatched(KeyboardKeys& keys, WORD virtualKey) {
    const KeyboardKey* key = FindFunctionKey(keys, virtualKey);
    return key != nullptr && (key->marks & kKeyLatched) != 0;
}

void AddKey(std::vector<INPUT>& records, WORD virtualKey, bool up) {
    INPUT record;
    capture::MakeKeyInput(record, false, virtualKey, up);
    records.push_back(record);
}

void AddCharacter(std::vector<INPUT>& records, wchar_t character, bool up) {
    INPUT record;
    // Has to come first, because the assignment below replaces the flags this call leaves in the
    // record.
    capture::MakeKeyInput(record, true, static_cast<WORD>(character), up);
    // A character of its own, not a key of the user's layout.
    record.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    records.push_back(record);
}

// A length of -1 draws a null-terminated label and 1 a single character from a layout string.
// DT_NOPREFIX matters for keys such as "&" in the French layout, which would otherwise be taken as
// an underline mark.
void DrawCentred(HDC dc, const wchar_t* text, int length, RECT rect) {
    DrawTextW(dc, text, length, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

constexpr UINT kOneLine = DT_SINGLELINE | DT_NOPREFIX;
constexpr UINT kWrapped = DT_WORDBREAK | DT_NOPREFIX;

// Where a key's label may go: inside its outline, a pixel or two clear of it.
RECT LabelArea(const RECT& key) {
    RECT area = key;
    const int margin = std::max(2, static_cast<int>(key.bottom - key.top) / 10);
    InflateRect(&area, -margin, -1);
    return area;
}

// The size `text` takes in the font selected into `dc`, on one line or broken at its spaces
// within `width`; a word wider than `width` makes it wider.
SIZE Measure(HDC dc, std::wstring_view text, bool wrapped, LONG width) {
    RECT rect{0, 0, width, 0};
    DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, (wrapped ? kWrapped : kOneLine) | DT_CALCRECT);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Selects the font of the same face at another character height into a DC for as long as it
// lives; at the font's own height the DC keeps the font it has.
class LabelFont {
public:
    LabelFont(HDC dc, const LOGFONTW& font, LONG height) {
        if (height != std::abs(font.lfHeight)) {
            LOGFONTW sized = font;
            sized.lfHeight = font.lfHeight < 0 ? -height : height;
            sized.lfWidth = 0;
            font_.Reset(CreateFontIndirectW(&sized));
        }
        if (font_) {
            dc_ = dc;
            old_ = SelectObject(dc, font_.Get());
        }
    }
    ~LabelFont() {
        if (dc_ != nullptr) {
            SelectObject(dc_, old_);
        }
    }
    LabelFont(const LabelFont&) = delete;
    LabelFont& operator=(const LabelFont&) = delete;

private:
    utils::UniqueFont font_;
    HDC dc_ = nullptr;      // not owned
    HGDIOBJ old_ = nullptr; // not owned
};

} // namespace

// Built at the first call and kept for the whole run, so scaled rectangles and latches outlive a
// closed window and are found again by the next one.
KeyboardKeys& SharedKeyboardKeys() {
    static KeyboardKeys keys{DesignKeys()};
    return keys;
}

// Destroys the window while this class's message handler still applies, so that OnDestroy can
// unregister and save.
KeyboardWindow::~KeyboardWindow() {
    Destroy();
}

void KeyboardWindow::ShowKeyboardWindow(HWND owner) {
    if (!Exists()) {
        // The language list is a ComboBoxEx control; its class must be registered before the
        // dialog that contains it is created.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_USEREX_CLASSES};
        InitCommonControlsEx(&controls);
        if (!CreateModelessDialog(IDD_KEYBOARD, owner)) {
            return;
        }
    }
    // Shown without the activation: the window the user types into keeps it.
    SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void KeyboardWindow::SaveState() {
    if (!Exists()) {
        return;
    }
    settings::Settings& settings = settings::GetSettings();
    settings.languageKeyboard = static_cast<int>(controls::GetListItemData(-1, languages_));
    static_cast<void>(
        controls::SaveWindowPlacement(Handle(), settings.windowKeyboardPlacement, settings.windowKeyboardPlacementDpi));
}

void KeyboardWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        // No focus is set: that would activate the window.
        result = FALSE;
        handled = true;
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_PAINT:
        Paint();
        handled = true;
        break;
    case WM_ERASEBKGND:
        result = TRUE;
        handled = true;
        break;
    case WM_MOUSEACTIVATE:
        result = MA_NOACTIVATE;
        handled = true;
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            Destroy();
            handled = true;
        } else if (LOWORD(wParam) == IDC_KEYBOARD_LANGUAGE && HIWORD(wParam) == CBN_SELCHANGE) {
            RedrawKeys();
            handled = true;
        }
        break;
    case WM_MOUSEMOVE:
        MarkKeys(SharedKeyboardKeys(), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, kKeyHover, 0, Handle());
        if (!tracking_) {
            controls::TrackMouseLeave(false, Handle());
            tracking_ = true;
        }
        handled = true;
        break;
    case WM_MOUSELEAVE:
        controls::TrackMouseLeave(true, Handle());
        tracking_ = false;
        // Off the client area (onto the frame, the language list or another window) no key is under the pointer.
        static_cast<void>(MarkKeys(SharedKeyboardKeys(), {-1, -1}, 0, 0, Handle()));
        handled = true;
        break;
    case WM_TIMER:
        if (wParam == kForegroundTimer) {
            OnForegroundTimer();
            handled = true;
        }
        break;
    case WM_LBUTTONDOWN:
    // The dialog class asks for double-clicks: the second press of a key clicked
    // twice quickly comes as one and types the key again.
    case WM_LBUTTONDBLCLK:
        OnButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        handled = true;
        break;
    case WM_LBUTTONUP:
        OnButtonUp({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        handled = true;
        break;
    default:
        break;
    }
}

void KeyboardWindow::OnInitDialog() {
    HWND dialog = Handle();
    SendMessageW(dialog, WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(ui::LoadIconImage(IDI_KEYBOARD, GetSystemMetrics(SM_CXSMICON))));
    languages_ = GetDlgItem(dialog, IDC_KEYBOARD_LANGUAGE);
    FillLanguages();
    PlaceWindow();
    OnLocaleChanged();
    ScaleKeys();
    KeepListBelowKeys();
    locale::GetLocale().Register(this);
    static_cast<void>(controls::ApplyWindowStyle(dialog));
    ui::RegisterMessageFilter(this);
    styleChanged_.Start();
    foreground_ = GetForegroundWindow();
    SetTimer(dialog, kForegroundTimer, kForegroundTimerMs, nullptr);
}

void KeyboardWindow::OnDestroy() {
    KillTimer(Handle(), kForegroundTimer);
    static_cast<void>(controls::RemoveWindowStyle(Handle()));
    styleChanged_.Stop();
    ui::UnregisterMessageFilter(this);
    locale::GetLocale().Unregister(this);
    SaveState();
    languages_ = nullptr;
    pressed_ = nullptr;
    tracking_ = false;
}

void KeyboardWindow::OnLocaleChanged() {
    SetWindowTextW(Handle(), locale::GetString(IDS_KEYBOARD).c_str());
    // The languages' names, and with them their order, are the interface language's.
    if (languages_ != nullptr) {
        FillLanguages();
    }
}

bool KeyboardWindow::FilterMessage(MSG& message, HACCEL) {
    // Gives the modeless dialog its keyboard handling; true tells the caller that the message has
    // been dealt with.
    return Exists() && IsDialogMessageW(Handle(), &message) != FALSE;
}

void KeyboardWindow::OnForegroundTimer() {
    // Wine restacks a window on the screen only when its place in the z-order changes: a window
    // that became active, or one shown after the keyboard, can cover it there although the keyboard
    // is still first in the z-order. Out of the topmost band and back in moves it above them again.
    HWND foreground = GetForegroundWindow();
    if (foreground == foreground_) {
        return;
    }
    foreground_ = foreground;
    HWND window = Handle();
    if (!IsWindowVisible(window)) {
        return;
    }
    constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kKeepPlace);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kKeepPlace);
}

void KeyboardWindow::FillLanguages() {
    controls::LanguageListOptions options;
    controls::FillLanguageList(languages_, options);
    // Only languages with a layout stay; removed from the end so that indexes hold.
    const LRESULT count = SendMessageW(languages_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = count - 1; i >= 0; --i) {
        if (FindKeyboardLayout(static_cast<int>(controls::GetListItemData(static_cast<int>(i), languages_))) ==
            nullptr) {
            SendMessageW(languages_, CBEM_DELETEITEM, static_cast<WPARAM>(i), 0);
        }
    }
    // A negative result means the saved language is not in the list, and the first entry is chosen
    // instead. An empty list stays without a selection, and Paint then shows a message in place of
    // the keys.
    if (controls::SelectListItemByData(languages_, settings::GetSettings().languageKeyboard) < 0 &&
        SendMessageW(languages_, CB_GETCOUNT, 0, 0) > 0) {
        SendMessageW(languages_, CB_SETCURSEL, 0, 0);
    }
}

void KeyboardWindow::PlaceWindow() {
    HWND window = Handle();
    const WINDOWPLACEMENT& saved = settings::GetSettings().windowKeyboardPlacement;
    const RECT& normal = saved.rcNormalPosition;
    RECT rect{};
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    MONITORINFO monitor{sizeof(monitor)};
    int x = 0;
    int y = 0;
    // A placement of all zeros means that none was saved, and the window is centred. Otherwise
    // just the saved corner is used; the size stays as the dialog made it.
    if (saved.length != 0 || normal.left != 0 || normal.top != 0 || normal.right != 0 || normal.bottom != 0) {
        const POINT corner{normal.left, normal.top};
        // The nearest monitor is taken, so a corner saved on a display that has since been removed
        // still leads to an existing one.
        GetMonitorInfoW(MonitorFromPoint(corner, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& work = monitor.rcWork;
        // With a work area from 0 to 1920 and a width of 480, a corner at 1700 moves to 1440 and
        // one at -50 to 0. The outer maximum lets the left edge win when the window is wider than
        // the work area.
        x = std::max(static_cast<int>(work.left),
                     std::min(static_cast<int>(corner.x), static_cast<int>(work.right) - width));
        y = std::max(static_cast<int>(work.top),
                     std::min(static_cast<int>(corner.y), static_cast<int>(work.bottom) - height));
    } else {
        GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT& work = monitor.rcWork;
        x = work.left + ((work.right - work.left) - width) / 2;
        y = work.top + ((work.bottom - work.top) - height) / 2;
    }
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void KeyboardWindow::ScaleKeys() {
    KeyboardKeys& shared = SharedKeyboardKeys();
    const KeyboardKey* tab = FindFunctionKey(shared, VK_TAB);
    const KeyboardKey* backspace = FindFunctionKey(shared, VK_BACK);
    RECT client{};
    GetClientRect(Handle(), &client);
    // Both measuring keys are needed, and a right edge of 0 would make the division below
    // meaningless.
    if (tab == nullptr || backspace == nullptr || backspace->rect.right <= 0) {
        return;
    }
    // The keys fill the width the dialog has at this display's scale.
    const double factor = static_cast<double>(client.right - tab->rect.left) / backspace->rect.right;
    // Keeps a reopened window from scaling the shared keys again. A client width of 690 gives (690
    // - 6) / 456 = 1.5 the first time; afterwards Tab starts at 9 and BkSp ends at 684, so the
    // factor is about 0.996 and nothing changes.
    if (std::fabs(factor - 1.0) < 0.01) {
        return;
    }
    for (KeyboardKey& key : shared.keys) {
        // Edges are cut to whole pixels one by one, so gaps may differ slightly: at 1.5 the edges
        // 36 and 37 become 54 and 55, but 67 and 68 become 100 and 102.
        key.rect.left = static_cast<LONG>(key.rect.left * factor);
        key.rect.top = static_cast<LONG>(key.rect.top * factor);
        key.rect.right = static_cast<LONG>(key.rect.right * factor);
        key.rect.bottom = static_cast<LONG>(key.rect.bottom * factor);
    }
    shared.scaled = true;
}

void KeyboardWindow::KeepListBelowKeys() {
    // The keys follow the dialog's width; with a dialog font wider than it is
    // tall they would reach into the language list, which then moves down and
    // the window grows by as much.
    LONG keysBottom = 0;
    for (const KeyboardKey& key : SharedKeyboardKeys().keys) {
        keysBottom = std::max(keysBottom, key.rect.bottom);
    }
    RECT list{};
    GetWindowRect(languages_, &list);
    // Turns the screen rectangle, passed as two points, into client coordinates, the ones the keys
    // use.
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&list), 2);
    const int gap = ui::ScaledToScreen(kListGap);
    // Keys ending at 131 with a gap of 7 and a list at 130 give a shift of 8. A list that is
    // already low enough is left alone; it is not moved up.
    const int shift = keysBottom + gap - list.top;
    if (shift <= 0) {
        return;
    }
    SetWindowPos(languages_, nullptr, list.left, list.top + shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT window{};
    GetWindowRect(Handle(), &window);
    SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left, window.bottom - window.top + shift,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Null means either that nothing is selected or that the selected language has no layout; callers
// have to expect both.
const KeyboardLayout* KeyboardWindow::SelectedLayout() const {
    if (SendMessageW(languages_, CB_GETCURSEL, 0, 0) == CB_ERR) {
        return nullptr;
    }
    return FindKeyboardLayout(static_cast<int>(controls::GetListItemData(-1, languages_)));
}

void KeyboardWindow::Paint() {
    HWND window = Handle();
    PAINTSTRUCT paint{};
    HDC target = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    controls::OffscreenDC offscreen;
    if (target == nullptr || !offscreen.Begin(target, &client)) {
        EndPaint(window, &paint);
        return;
    }
    HDC dc = offscreen.Get();
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF light = controls::ChangeLuminance(face, 200);
    const COLORREF dark = controls::ChangeLuminance(light, -400);
    controls::FillSolid(dc, client, face);
    HGDIOBJ oldFont = SelectObject(dc, ui::TextFont());
    LOGFONTW textFont{};
    GetObjectW(ui::TextFont(), sizeof(textFont), &textFont);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));

    const LRESULT entries = SendMessageW(languages_, CB_GETCOUNT, 0, 0);
    const KeyboardLayout* layout = SelectedLayout();
    if (entries <= 0 || layout == nullptr) {
        const std::wstring message =
            locale::GetString(entries <= 0 ? IDS_KEYBOARD_NO_LANGUAGES : IDS_KEYBOARD_NO_LAYOUT);
        DrawCentred(dc, message.c_str(), -1, client);
    } else {
        KeyboardKeys& shared = SharedKeyboardKeys();
        const wchar_t* chars = LayoutCharacters(*layout, shared.state);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        for (const KeyboardKey& key : shared.keys) {
            RECT overlap{};
            if (!IntersectRect(&overlap, &key.rect, &paint.rcPaint)) {
                continue;
            }
            COLORREF base = light;
            if ((key.marks & (kKeyLatched | kKeyPressed)) != 0) {
                base = dark;
            } else if ((key.marks & kKeyHover) != 0) {
                base = kHover;
            }
            RECT inner = key.rect;
            InflateRect(&inner, -1, -1);
            controls::FillTwoPartGradient(inner, dc, controls::ChangeLuminance(base, 300), base,
                                          controls::ChangeLuminance(base, -100), controls::ChangeLuminance(base, -300),
                                          false);
            controls::DrawRoundOutline(key.rect, dc, kOutline);
            if (key.virtualKey == 0) {
                DrawCentred(dc, chars + key.position, 1, key.rect);
            } else if (!DrawArrow(dc, key.rect, key.virtualKey, GetSysColor(COLOR_BTNTEXT))) {
                DrawLabel(dc, textFont, KeyLabel(key.virtualKey), key.rect);
            }
        }
        SelectObject(dc, oldBrush);
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    offscreen.End();
    EndPaint(window, &paint);
}

std::wstring KeyboardWindow::KeyLabel(WORD virtualKey, const locale::Locale& texts) {
    switch (virtualKey) {
    case VK_SPACE:
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
        return {};
    // Keyboards print a shorter word on these than a menu writes.
    case VK_BACK:
        return texts.GetString(IDS_KEY_BACKSPACE_LABEL);
    case VK_RMENU:
        return texts.GetString(IDS_KEY_ALT_GR);
    default:
        return controls::KeyName(static_cast<uint8_t>(virtualKey), texts);
    }
}

KeyboardWindow::LabelFit KeyboardWindow::FitLabel(HDC dc, const LOGFONTW& font, std::wstring_view label,
                                                  const RECT& key) {
    const RECT area = LabelArea(key);
    const LONG width = area.right - area.left;
    const LONG height = area.bottom - area.top;
    const LONG full = std::abs(font.lfHeight);
    // Down to two thirds of its size a label stays on one line; below that one with a space may
    // be broken at it, and the size goes on down until the label fits.
    const LONG floor = (2 * full + 2) / 3;
    const bool breakable = label.find(L' ') != std::wstring_view::npos;
    for (LONG size = full; size > 1; --size) {
        const LabelFont selected(dc, font, size);
        for (const bool wrapped : {false, true}) {
            if (wrapped && (!breakable || size > floor)) {
                continue;
            }
            const SIZE needed = Measure(dc, label, wrapped, width);
            if (needed.cx <= width && needed.cy <= height) {
                return {size, wrapped};
            }
        }
    }
    return {1, false};
}

void KeyboardWindow::DrawLabel(HDC dc, const LOGFONTW& font, std::wstring_view label, const RECT& key) {
    if (label.empty()) {
        return;
    }
    const LabelFit fit = FitLabel(dc, font, label, key);
    const LabelFont selected(dc, font, fit.size);
    RECT area = LabelArea(key);
    const SIZE needed = Measure(dc, label, fit.wrapped, area.right - area.left);
    // Centred both ways: DrawText centres only a single line vertically.
    area.top += (area.bottom - area.top - needed.cy) / 2;
    DrawTextW(dc, label.data(), static_cast<int>(label.size()), &area, (fit.wrapped ? kWrapped : kOneLine) | DT_CENTER);
}

bool KeyboardWindow::DrawArrow(HDC dc, const RECT& rect, WORD virtualKey, COLORREF colour) {
    if (virtualKey != VK_UP && virtualKey != VK_DOWN && virtualKey != VK_LEFT && virtualKey != VK_RIGHT) {
        return false;
    }
    // Whole-pixel rows only, so the arrow stays crisp at any scale: a head whose sides
    // step one pixel per row and a shaft as wide as its tip; half the key's height long
    // (10 pixels on a 20-pixel key, 15 on a 30-pixel one).
    const int size = std::min(rect.right - rect.left, rect.bottom - rect.top);
    const int length = std::max(5, size / 2);
    const int shaft = std::max(1, (size + 5) / 10);
    const int headRows = length / 2;
    const bool vertical = virtualKey == VK_UP || virtualKey == VK_DOWN;
    const bool backwards = virtualKey == VK_DOWN || virtualKey == VK_RIGHT;
    const int along = vertical ? rect.top + ((rect.bottom - rect.top) - length) / 2
                               : rect.left + ((rect.right - rect.left) - length) / 2;
    const int across = vertical ? (rect.left + rect.right) / 2 : (rect.top + rect.bottom) / 2;
    // Rows `from` to `to` (counted from the tip) of the given width.
    const auto fill = [&](int from, int to, int width) {
        const int first = backwards ? along + length - 1 - to : along + from;
        const int last = backwards ? along + length - 1 - from : along + to;
        const int start = across - width / 2;
        const RECT part =
            vertical ? RECT{start, first, start + width, last + 1} : RECT{first, start, last + 1, start + width};
        controls::FillSolid(dc, part, colour);
    };
    for (int row = 0; row < headRows; ++row) {
        fill(row, row, shaft + 2 * row);
    }
    fill(headRows, length - 1, shaft);
    return true;
}

KeyboardKey* KeyboardWindow::KeyAt(KeyboardKeys& keys, POINT point) {
    for (KeyboardKey& key : keys.keys) {
        // The right and bottom edges do not belong to a key: with a key from 6 to 36, x = 35 hits
        // it and x = 36 falls into the gap, which gives null.
        if (PtInRect(&key.rect, point)) {
            return &key;
        }
    }
    return nullptr;
}

// Updates all keys for a mouse position and returns the one under it. A bit given in both set and
// clear ends up cleared. With a null window the marks change but nothing is repainted.
KeyboardKey* KeyboardWindow::MarkKeys(KeyboardKeys& keys, POINT point, WORD set, WORD clear, HWND window) {
    KeyboardKey* under = KeyAt(keys, point);
    for (KeyboardKey& key : keys.keys) {
        const WORD before = key.marks;
        if (&key == under) {
            key.marks = static_cast<WORD>((key.marks | set) & ~clear);
        } else {
            // Keys away from the mouse lose hover and pressed but keep their latch, which has to
            // last until a key is typed.
            key.marks = static_cast<WORD>(key.marks & ~(kKeyHover | kKeyPressed));
        }
        // Repainting just the changed keys keeps mouse movement cheap and free of flicker.
        if (key.marks != before && window != nullptr) {
            InvalidateRect(window, &key.rect, FALSE);
        }
    }
    return under;
}

// Toggles the latch of a Caps, Shift, Ctrl or Alt key and returns true for those, which tells
// OnButtonDown to redraw the whole keyboard.
bool KeyboardWindow::PressLatchKey(KeyboardKeys& keys, KeyboardKey& key) {
    const bool latched = (key.marks & kKeyLatched) != 0;
    switch (key.virtualKey) {
    case VK_CAPITAL:
        key.marks = static_cast<WORD>(latched ? key.marks & ~kKeyLatched : key.marks | kKeyLatched);
        keys.state = latched ? KeyboardState::Normal : KeyboardState::CapsLock;
        return true;
    case VK_LSHIFT:
    case VK_RSHIFT: {
        // Shift reverses Caps Lock: with Caps latched, pressing Shift shows the normal characters
        // and pressing it again returns to the caps ones.
        const bool caps = IsLatched(keys, VK_CAPITAL);
        key.marks = static_cast<WORD>(latched ? key.marks & ~kKeyLatched : key.marks | kKeyLatched);
        if (latched) {
            keys.state = caps ? KeyboardState::CapsLock : KeyboardState::Normal;
        } else {
            keys.state = caps ? KeyboardState::Normal : KeyboardState::Shifted;
        }
        return true;
    }
    case VK_LCONTROL:
    case VK_LMENU:
    case VK_RMENU:
        // These keys do not change which characters are shown, so the state stays as it is.
        key.marks = static_cast<WORD>(key.marks ^ kKeyLatched);
        return true;
    default:
        return false;
    }
}

// Builds the input for one click: latched modifiers down, the key down and up, then the modifiers
// up. Left with Ctrl latched gives four records: Ctrl down, Left down, Left up, Ctrl up. A clicked
// modifier gives just its own down and up, and the latches stay.
std::vector<INPUT> KeyboardWindow::ReleaseKey(KeyboardKeys& keys, const KeyboardKey& key, const wchar_t* chars) {
    std::vector<INPUT> records;
    // Without a layout nothing is typed, function keys included, and the latches are left alone.
    if (chars == nullptr) {
        return records;
    }
    const bool modifier = IsModifier(key.virtualKey);
    if (!modifier) {
        for (WORD latch : kModifiers) {
            if (IsLatched(keys, latch)) {
                AddKey(records, latch, false);
            }
        }
    }
    if (key.virtualKey != 0) {
        AddKey(records, key.virtualKey, false);
        AddKey(records, key.virtualKey, true);
    } else if (key.position < KeyboardLayout::kPositions) {
        AddCharacter(records, chars[key.position], false);
        AddCharacter(records, chars[key.position], true);
    }
    if (modifier) {
        // Its latch was toggled when the button went down.
        return records;
    }
    // Read before the loop below clears the latches, since the state has to change when Shift is
    // among them.
    const bool shift = IsLatched(keys, VK_LSHIFT) || IsLatched(keys, VK_RSHIFT);
    for (WORD latch : kModifiers) {
        if (IsLatched(keys, latch)) {
            AddKey(records, latch, true);
        }
    }
    if (shift) {
        // Shift lasts for one key, so the display returns to what Caps Lock alone calls for.
        keys.state = IsLatched(keys, VK_CAPITAL) ? KeyboardState::CapsLock : KeyboardState::Normal;
    }
    for (WORD latch : kModifiers) {
        if (KeyboardKey* latched = FindFunctionKey(keys, latch)) {
            latched->marks = static_cast<WORD>(latched->marks & ~kKeyLatched);
        }
    }
    return records;
}

// Latches toggle on the press, so the keyboard shows the new characters before the button is
// released.
void KeyboardWindow::OnButtonDown(POINT point) {
    KeyboardKeys& shared = SharedKeyboardKeys();
    KeyboardKey* key = MarkKeys(shared, point, kKeyPressed, 0, Handle());
    // Null when the press hit no key; OnButtonUp then types nothing.
    pressed_ = key;
    if (key != nullptr && PressLatchKey(shared, *key)) {
        RedrawKeys();
    }
}

void KeyboardWindow::OnButtonUp(POINT point) {
    KeyboardKeys& shared = SharedKeyboardKeys();
    const KeyboardKey* key = MarkKeys(shared, point, 0, kKeyPressed, Handle());
    const KeyboardKey* pressed = pressed_;
    // Cleared before the tests, so one press cannot be used by two releases. Moving off the key
    // does not clear it, so returning to it before the release still types.
    pressed_ = nullptr;
    // Pressed on one key and released on another: nothing is typed.
    if (key == nullptr || pressed == nullptr || key->virtualKey != pressed->virtualKey ||
        key->position != pressed->position) {
        return;
    }
    const KeyboardLayout* layout = SelectedLayout();
    // The characters are chosen with the state from before the call; ReleaseKey may reset that
    // state after a shifted key.
    std::vector<INPUT> records =
        ReleaseKey(shared, *key, layout != nullptr ? LayoutCharacters(*layout, shared.state) : nullptr);
    if (!records.empty()) {
        // A refused batch sends nothing; the user sees no message.
        SendInput(static_cast<UINT>(records.size()), records.data(), sizeof(INPUT));
    }
    // Typing an ordinary key may have cleared latches and changed the characters, so all keys are
    // redrawn. A modifier was already redrawn when it was pressed.
    if (!IsModifier(key->virtualKey) && layout != nullptr) {
        RedrawKeys();
    }
}

void KeyboardWindow::RedrawKeys() {
    RECT area{};
    GetClientRect(Handle(), &area);
    RECT list{};
    GetWindowRect(languages_, &list);
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&list), 2);
    // Stops at the top of the language list, which lies below the keys and does not change with
    // them.
    area.bottom = list.top;
    InvalidateRect(Handle(), &area, FALSE);
}

} // namespace windows
