#include "controls/RichEditCtrl.h"

#include <commctrl.h>

#include "capture/ClipboardPicture.h"
#include "ui/Fonts.h"
#include "utils/UniqueHandle.h"

namespace controls {

namespace {

constexpr LONG kTextLimit = 1024000;
constexpr int kMargin = 3;

// Ctrl+V and Shift+Insert, with the modifiers down now.
bool IsPasteKey(WPARAM key) {
    const bool control = RichEditCtrl::IsControlDown();
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    return (control && key == 'V') || (shift && !control && key == VK_INSERT);
}

} // namespace

RichEditCtrl::RichEditCtrl()
    : clipboard_(*this), links_(*this), completion_(*this), spelling_(*this), contextMenu_(*this, spelling_) {}

// Loading the module registers the rich edit window class, so this has to succeed before such a
// control is created. The static keeps the first outcome, a failure included, and the module is
// never freed because the windows run its code.
bool RichEditCtrl::LoadLibrary() {
    static const HMODULE module = ::LoadLibraryW(L"riched20.dll");
    return module != nullptr;
}

bool RichEditCtrl::Attach(HWND window) {
    if (!WindowImpl::Attach(window)) {
        return false;
    }
    SendMessageW(window, EM_EXLIMITTEXT, 0, kTextLimit);
    SendMessageW(window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(kMargin, kMargin));
    links_.SetUp();
    completion_.SetUp();
    return true;
}

bool RichEditCtrl::IsControlDown() {
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

// Without a selection both ends are equal and give the caret's position.
CHARRANGE RichEditCtrl::Selection() const {
    CHARRANGE range{};
    SendMessageW(Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

bool RichEditCtrl::SetText(const wchar_t* text, LONG start, LONG end, bool caretToStart) {
    // The marks' positions belong to the text they were found in.
    if (text == nullptr || (start == 0 && end == -1)) {
        spelling_.ClearMarks();
    }
    CHARRANGE range{start, end};
    SendMessageW(Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    if (text == nullptr) {
        SendMessageW(Handle(), EM_SETSEL, 0, -1);
        SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        return true;
    }
    SETTEXTEX options{ST_SELECTION, 1200};
    // The answer is the number of characters put in, so an empty text answers 0 without failing.
    if (SendMessageW(Handle(), EM_SETTEXTEX, reinterpret_cast<WPARAM>(&options), reinterpret_cast<LPARAM>(text)) == 0 &&
        *text != L'\0') {
        return false;
    }
    FitFaces(start, Selection().cpMax);
    if (textColour_ != DefaultColour) {
        // Only what was put in: the caret now stands at its end, and the range given may have been
        // longer or shorter than the text.
        const LONG insertedEnd = Selection().cpMax;
        if (start == 0 && end == -1) {
            SetTextColour(textColour_, 0, -1);
        } else if (insertedEnd > start) {
            SetTextColour(textColour_, start, insertedEnd);
        }
    }
    if (caretToStart) {
        SendMessageW(Handle(), EM_SETSEL, 0, 0);
    }
    return true;
}

// The window text length may count a line break as two characters where the control's positions
// count one. It serves as an upper bound, and GetTextRange shortens the result to what was really
// copied.
std::wstring RichEditCtrl::GetText() const {
    return GetTextRange(0, GetWindowTextLengthW(Handle()));
}

// Here -1 does not stand for the end of the text: such a range gives an empty string, as does any
// other with its end not behind its start.
std::wstring RichEditCtrl::GetTextRange(LONG start, LONG end) const {
    if (end <= start || start < 0) {
        return {};
    }
    // One character more than the range, for the null that the control writes behind the text. The
    // resize below drops it again.
    std::wstring text(static_cast<size_t>(end - start) + 1, L'\0');
    TEXTRANGEW range{{start, end}, text.data()};
    const LRESULT copied = SendMessageW(Handle(), EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

// For 0 and -1 the whole text is coloured and the selection stays untouched. Any other range is
// selected first and remains selected afterwards, so a caller that cares about the caret has to
// set it again.
void RichEditCtrl::SetTextColour(COLORREF colour, LONG start, LONG end) {
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_COLOR;
    format.dwEffects = 0; // automatic colour off
    format.crTextColor = colour;
    WPARAM scope = SCF_ALL;
    if (start != 0 || end != -1) {
        CHARRANGE range{start, end};
        SendMessageW(Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        scope = SCF_SELECTION;
    }
    SendMessageW(Handle(), EM_SETCHARFORMAT, scope, reinterpret_cast<LPARAM>(&format));
}

void RichEditCtrl::SetTextSize(int points) {
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_SIZE;
    // Heights are in twips, twenty to a point: 10 points become 200.
    format.yHeight = points * 20;
    // The default format as well, which GetTextSize reads and text typed into an empty field takes.
    SendMessageW(Handle(), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    SendMessageW(Handle(), EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

// Reads the default format, not that of the selection. The division drops fractions, so a height
// of 210 twips reads as 10 points.
int RichEditCtrl::GetTextSize() const {
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_SIZE;
    SendMessageW(Handle(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    return format.yHeight / 20;
}

std::wstring RichEditCtrl::GetFaceName() const {
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_FACE;
    SendMessageW(Handle(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    return format.szFaceName;
}

void RichEditCtrl::FitFaces(LONG start, LONG end) {
    if (end < 0) {
        end = GetWindowTextLengthW(Handle());
    }
    const std::wstring text = GetTextRange(start, end);
    if (text.empty()) {
        return;
    }
    const std::wstring face = GetFaceName();
    // The parent hears of no selection moved about here, and the user sees none.
    const CHARRANGE selection = Selection();
    const LRESULT events = SendMessageW(Handle(), EM_SETEVENTMASK, 0, 0);
    SendMessageW(Handle(), EM_HIDESELECTION, TRUE, 0);
    for (const ui::FaceRun& run : ui::SplitByGlyphs(text, ui::GlyphsInFace(face, text))) {
        const LONG first = start + static_cast<LONG>(run.start);
        CHARRANGE range{first, first + static_cast<LONG>(run.length)};
        SendMessageW(Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        std::wstring wanted =
            run.lacking ? ui::StandInFace(std::wstring_view(text).substr(run.start, run.length)) : face;
        if (wanted.empty() || wanted.size() >= LF_FACESIZE) {
            wanted = face;
        }
        CHARFORMAT2W format{};
        format.cbSize = sizeof(format);
        SendMessageW(Handle(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        // Only runs in another face, so that text already shown right adds nothing to undo.
        if ((format.dwMask & CFM_FACE) != 0 && wanted == format.szFaceName) {
            continue;
        }
        format.dwMask = CFM_FACE;
        wanted.copy(format.szFaceName, LF_FACESIZE - 1);
        format.szFaceName[wanted.size()] = L'\0';
        SendMessageW(Handle(), EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    }
    SendMessageW(Handle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    SendMessageW(Handle(), EM_HIDESELECTION, FALSE, 0);
    SendMessageW(Handle(), EM_SETEVENTMASK, 0, events);
}

POINT RichEditCtrl::PointBelow(LONG position) const {
    POINTL where{};
    SendMessageW(Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&where), position);
    POINT point{where.x, where.y};
    ClientToScreen(Handle(), &point);
    int pixelsPerInch = 96;
    if (const utils::ScopedDC dc(Handle()); dc) {
        pixelsPerInch = GetDeviceCaps(dc.Get(), LOGPIXELSY);
    }
    point.y += MulDiv(GetTextSize(), pixelsPerInch, 72) + 4;
    return point;
}

// Sent, so the parent has finished with the message before the control goes on. The control's
// handle in wParam tells the parent which of its controls is meant.
void RichEditCtrl::NotifyParent(UINT message) const {
    HWND parent = GetParent(Handle());
    if (parent != nullptr && IsWindow(parent)) {
        SendMessageW(parent, message, reinterpret_cast<WPARAM>(Handle()), 0);
    }
}

bool RichEditCtrl::PastesPicture() const {
    return takesPictures_ && (GetWindowLongW(Handle(), GWL_STYLE) & ES_READONLY) == 0 &&
           capture::ClipboardHoldsPictureAlone();
}

void RichEditCtrl::OnFinalMessage(HWND window) {
    spelling_.OnWindowGone();
}

void RichEditCtrl::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_PAINT:
        NotifyParent(UWM_EDIT_PAINT);
        if (!spelling_.Marks().empty()) {
            // The control paints first; the wavy marks go on top of its text.
            result = DefSubclassProc(Handle(), message, wParam, lParam);
            handled = true;
            spelling_.DrawMarks();
        }
        break;
    case WM_SETTEXT:
        result = DefSubclassProc(Handle(), message, wParam, lParam);
        handled = true;
        FitFaces();
        spelling_.OnTextChanged();
        break;
    case WM_SETFONT:
        // The font's face replaces every run's.
        result = DefSubclassProc(Handle(), message, wParam, lParam);
        handled = true;
        FitFaces();
        break;
    case WM_TIMER:
        handled = spelling_.OnTimer(wParam);
        break;
    case RichEditSpelling::kResultsMessage:
        spelling_.OnResults();
        handled = true;
        break;
    case WM_COPY:
    case WM_CUT:
        clipboard_.CopySelection(message == WM_CUT);
        handled = true;
        break;
    case WM_PASTE:
        if (PastesPicture()) {
            NotifyParent(UWM_EDIT_PASTE_PICTURE);
            handled = true;
        }
        break;
    case WM_KEYDOWN:
        typing_ = false;
        handled = clipboard_.OnKeyDown(wParam) || completion_.OnKeyDown(wParam, lParam);
        // The control pastes its keys itself, not through WM_PASTE.
        if (!handled && IsPasteKey(wParam) && PastesPicture()) {
            NotifyParent(UWM_EDIT_PASTE_PICTURE);
            handled = true;
        }
        break;
    case WM_CHAR:
        handled = completion_.OnChar(wParam);
        if (!handled && !IsControlDown()) {
            typing_ = true;
        }
        break;
    case WM_KEYUP:
        // While the completion list shows, the text waits for the word chosen from it.
        if (!completion_.OnKeyUp(typing_)) {
            spelling_.OnKeyUp(wParam);
            if (typing_ || (IsControlDown() && wParam == 'V')) {
                FitFaces();
                NotifyParent(UWM_EDIT_CHANGED);
            }
        }
        break;
    case UWM_SUGGESTION_CHOSEN:
        completion_.OnChosen();
        spelling_.OnTextChanged();
        handled = true;
        break;
    case WM_KILLFOCUS:
        completion_.OnKillFocus(reinterpret_cast<HWND>(wParam));
        break;
    case WM_CONTEXTMENU:
        contextMenu_.Show(lParam);
        handled = true;
        break;
    case WM_ENTERIDLE:
        RichEditContextMenu::OnEnterIdle(wParam);
        break;
    case WM_NOTIFY:
        // The parent hands the control's link notifications back to it.
        handled = links_.OnNotify(reinterpret_cast<const NMHDR*>(lParam));
        break;
    default:
        if (RichEditCompletion::IsHiddenBy(message)) {
            completion_.Hide();
        }
        break;
    }
}

} // namespace controls
