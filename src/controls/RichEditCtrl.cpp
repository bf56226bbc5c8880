#include "controls/RichEditCtrl.h"

#include <richedit.h>
#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "capture/SetClipboardText.h"
#include "utils/Shell.h"
#include "utils/UniqueHandle.h"

namespace controls {

namespace {

constexpr LONG kTextLimit = 1024000;
constexpr int kMargin = 3;
constexpr size_t kWebSearchCut = 24;
constexpr UINT_PTR kSpellTimer = 1;
constexpr UINT kSpellDelay = 1000;
// The rich edit's underline colours 5 (magenta) and 9 (dark blue): sure and unsure misspellings.
constexpr COLORREF kSureMarkColour = RGB(255, 0, 255);
constexpr COLORREF kUnsureMarkColour = RGB(0, 0, 128);

// IID_ITextDocument, which the import libraries do not all carry.
constexpr IID kTextDocumentId = {0x8CC497C0, 0xA1DF, 0x11CE, {0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D}};

bool ControlDown() {
    return (GetKeyState(VK_CONTROL) & 0x8000) != 0;
}

bool IsSpace(wchar_t ch) {
    return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n' || ch == L'\v' || ch == L'\f' || ch == 0xA0;
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() &&
           CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

bool IsCompletionDelimiter(wchar_t ch) {
    switch (ch) {
    case L'\t':
    case L' ':
    case L'"':
    case L'(':
    case L')':
    case L',':
    case L'.':
    case L';':
    case L'{':
    case L'}':
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<size_t> CompletionWordStart(std::wstring_view lineToCaret) {
    if (lineToCaret.empty() || IsCompletionDelimiter(lineToCaret.back())) {
        return std::nullopt;
    }
    size_t start = lineToCaret.size();
    while (start > 0 && !IsCompletionDelimiter(lineToCaret[start - 1])) {
        --start;
    }
    return start;
}

std::wstring WebSearchMenuText(std::wstring_view selection) {
    while (!selection.empty() && IsSpace(selection.front())) {
        selection.remove_prefix(1);
    }
    while (!selection.empty() && IsSpace(selection.back())) {
        selection.remove_suffix(1);
    }
    std::wstring shown(selection.substr(0, kWebSearchCut));
    if (selection.size() > kWebSearchCut) {
        shown += L"...";
    }
    return L"Web Search for '" + shown + L"'";
}

std::optional<std::wstring> LinkAddressToOpen(std::wstring_view linkText) {
    std::wstring address(linkText);
    // The control detects "www." addresses without a scheme; they are web pages.
    if (StartsWithNoCase(address, L"www.")) {
        address = L"http://" + address;
    }
    if (!utils::IsOpenableUrl(address)) {
        return std::nullopt;
    }
    return address;
}

bool RichEditCtrl::LoadLibrary() {
    static const HMODULE module = ::LoadLibraryW(L"riched20.dll");
    return module != nullptr;
}

bool RichEditCtrl::Attach(HWND window) {
    if (!WindowImpl::Attach(window)) {
        return false;
    }
    SendMessageW(window, EM_EXLIMITTEXT, 0, kTextLimit);
    const LRESULT mask = SendMessageW(window, EM_GETEVENTMASK, 0, 0);
    SendMessageW(window, EM_SETEVENTMASK, 0, mask | ENM_LINK);
    SendMessageW(window, EM_AUTOURLDETECT, TRUE, 0);
    SendMessageW(window, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(kMargin, kMargin));
    completionList_.SetOwner(window);
    return true;
}

void RichEditCtrl::CopySelection(bool cut) {
    // The control's own copy goes through the OLE clipboard, which a thread of the multithreaded apartment
    // cannot use: nothing would be copied. The selection goes on the clipboard as plain text instead.
    const CHARRANGE selection = Selection();
    if (selection.cpMax <= selection.cpMin) {
        return;
    }
    const std::wstring text = GetTextRange(selection.cpMin, selection.cpMax);
    static_cast<void>(capture::SetClipboardText(text, Handle()));
    const bool readOnly = (GetWindowLongW(Handle(), GWL_STYLE) & ES_READONLY) != 0;
    if (cut && !readOnly) {
        SendMessageW(Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    }
}

UINT RichEditCtrl::ClipboardMessageForKey(WPARAM key) {
    const bool control = ControlDown();
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (control && (key == 'C' || key == VK_INSERT)) {
        return WM_COPY;
    }
    if ((control && key == 'X') || (shift && !control && key == VK_DELETE)) {
        return WM_CUT;
    }
    return 0;
}

CHARRANGE RichEditCtrl::Selection() const {
    CHARRANGE range{};
    SendMessageW(Handle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range));
    return range;
}

bool RichEditCtrl::SetText(const wchar_t* text, LONG start, LONG end, bool caretToStart) {
    // The marks' positions belong to the text they were found in.
    if (text == nullptr || (start == 0 && end == -1)) {
        ClearSpellingMarks();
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

std::wstring RichEditCtrl::GetText() const {
    return GetTextRange(0, GetWindowTextLengthW(Handle()));
}

std::wstring RichEditCtrl::GetTextRange(LONG start, LONG end) const {
    if (end <= start || start < 0) {
        return {};
    }
    std::wstring text(static_cast<size_t>(end - start) + 1, L'\0');
    TEXTRANGEW range{{start, end}, text.data()};
    const LRESULT copied = SendMessageW(Handle(), EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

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
    format.yHeight = points * 20;
    // The default format as well, which GetTextSize reads and text typed into an empty field takes.
    SendMessageW(Handle(), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    SendMessageW(Handle(), EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
}

int RichEditCtrl::GetTextSize() const {
    CHARFORMAT2W format{};
    format.cbSize = sizeof(format);
    format.dwMask = CFM_SIZE;
    SendMessageW(Handle(), EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    return format.yHeight / 20;
}

HMENU RichEditCtrl::BuildContextMenu(LONG spellPosition) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) {
        return nullptr;
    }
    menuMark_.reset();
    if (spellingOn_ && spellPosition >= 0) {
        for (const spelling::SpellResult& mark : marks_) {
            if (mark.start <= spellPosition && spellPosition <= mark.end) {
                menuMark_ = mark;
                break;
            }
        }
    }
    if (menuMark_) {
        if (menuMark_->suggestions.empty()) {
            AppendMenuW(menu, MF_STRING, kRichEditNoSuggestions, L"No suggestions");
        }
        for (size_t i = 0; i < menuMark_->suggestions.size(); ++i) {
            AppendMenuW(menu, MF_STRING, kRichEditFirstSuggestion + i, menuMark_->suggestions[i].c_str());
        }
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    const CHARRANGE selection = Selection();
    const bool selected = selection.cpMax > selection.cpMin;
    const auto grey = [](bool enabled) -> UINT { return enabled ? MF_ENABLED : MF_GRAYED; };
    const bool canUndo = SendMessageW(Handle(), EM_CANUNDO, 0, 0) != 0;
    const bool canPaste = SendMessageW(Handle(), EM_CANPASTE, 0, 0) != 0;
    AppendMenuW(menu, MF_STRING | grey(canUndo), kRichEditUndo, L"Undo");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | grey(selected), kRichEditCut, L"Cut");
    AppendMenuW(menu, MF_STRING | grey(selected), kRichEditCopy, L"Copy");
    AppendMenuW(menu, MF_STRING | grey(canPaste), kRichEditPaste, L"Paste");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kRichEditSelectAll, L"SelectAll");
    if (selected) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        const std::wstring search = WebSearchMenuText(GetTextRange(selection.cpMin, selection.cpMax));
        AppendMenuW(menu, MF_STRING, kRichEditWebSearch, search.c_str());
    }
    return menu;
}

void RichEditCtrl::RunCommand(UINT command) {
    switch (command) {
    case kRichEditUndo:
        SendMessageW(Handle(), EM_UNDO, 0, 0);
        break;
    case kRichEditCut:
        SendMessageW(Handle(), WM_CUT, 0, 0);
        break;
    case kRichEditCopy:
        SendMessageW(Handle(), WM_COPY, 0, 0);
        break;
    case kRichEditPaste:
        SendMessageW(Handle(), WM_PASTE, 0, 0);
        break;
    case kRichEditSelectAll:
        SendMessageW(Handle(), EM_SETSEL, 0, -1);
        break;
    case kRichEditWebSearch:
        // The window that owns the field's window: the application window, which has the popup show it.
        if (HWND owner = GetAncestor(Handle(), GA_ROOTOWNER);
            owner != nullptr && owner != GetAncestor(Handle(), GA_ROOT)) {
            PostMessageW(owner, UWM_WEB_SEARCH_SELECTION, 0, 0);
        }
        break;
    default:
        if (command >= kRichEditFirstSuggestion && menuMark_ &&
            command - kRichEditFirstSuggestion < menuMark_->suggestions.size()) {
            ChooseSuggestion(command - kRichEditFirstSuggestion);
        }
        break;
    }
}

void RichEditCtrl::ChooseSuggestion(size_t index) {
    const spelling::SpellResult mark = *menuMark_;
    menuMark_.reset();
    SetText(mark.suggestions[index].c_str(), mark.start, mark.end, false);
    ClearSpellingMarks();
    if (spellingOn_) {
        RestartSpellCheck();
    }
    NotifyParent(UWM_EDIT_CHANGED);
}

bool RichEditCtrl::EnableSpellChecking(bool on) {
    if (!document_) {
        utils::ComPtr<IRichEditOle> richEdit;
        if (SendMessageW(Handle(), EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(richEdit.Put())) == 0 || !richEdit ||
            FAILED(richEdit->QueryInterface(kTextDocumentId, reinterpret_cast<void**>(document_.Put())))) {
            document_.Reset();
        }
    }
    if (!document_) {
        spellingOn_ = false;
        return false;
    }
    spellingOn_ = on;
    if (on) {
        SetTimer(Handle(), kSpellTimer, kSpellDelay, nullptr);
        RestartSpellCheck();
    } else {
        ClearSpellingMarks();
        KillTimer(Handle(), kSpellTimer);
    }
    return true;
}

void RichEditCtrl::RestartSpellCheck() {
    if (checker_.IsBusy()) {
        resultsCurrent_ = false;
        return;
    }
    resultsCurrent_ = true;
    ClearSpellingMarks();
    checker_.ClearResults();
    SetTimer(Handle(), kSpellTimer, kSpellDelay, nullptr);
}

void RichEditCtrl::OnSpellTimer() {
    KillTimer(Handle(), kSpellTimer);
    if (checker_.IsBusy()) {
        return;
    }
    std::wstring text = GetText();
    if (text.empty()) {
        return;
    }
    // The checker's positions count a line break as one character, as the control does.
    std::wstring single;
    single.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') {
            ++i;
        }
        single += text[i];
    }
    checker_.CheckText(Handle(), single);
}

void RichEditCtrl::OnSpellResults() {
    if (!resultsCurrent_) {
        RestartSpellCheck();
        return;
    }
    std::vector<spelling::SpellResult> results = checker_.Results();
    if (!results.empty()) {
        MarkSpelling(std::move(results));
    }
}

void RichEditCtrl::MarkSpelling(std::vector<spelling::SpellResult> results) {
    marks_ = std::move(results);
    InvalidateRect(Handle(), nullptr, FALSE);
}

void RichEditCtrl::ClearSpellingMarks() {
    if (!marks_.empty()) {
        marks_.clear();
        InvalidateRect(Handle(), nullptr, FALSE);
    }
}

void RichEditCtrl::DrawSpellingMarks(HDC dc) const {
    if (marks_.empty()) {
        return;
    }
    const int pixelsPerInch = GetDeviceCaps(dc, LOGPIXELSY);
    const int textHeight = MulDiv(GetTextSize(), pixelsPerInch, 72);
    // Below the characters' descenders: a line of text is about 1.2 times its point size high.
    const int baseline = textHeight + textHeight / 5 + 1;
    const LONG step = std::max(2, MulDiv(2, pixelsPerInch, USER_DEFAULT_SCREEN_DPI));
    RECT client{};
    GetClientRect(Handle(), &client);
    const LONG length = static_cast<LONG>(GetWindowTextLengthW(Handle()));
    for (const spelling::SpellResult& mark : marks_) {
        if (mark.end <= mark.start || mark.start >= length) {
            continue;
        }
        POINTL start{}, end{}, last{};
        SendMessageW(Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&start), mark.start);
        SendMessageW(Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&end), mark.end);
        if (end.y != start.y || end.x <= start.x) {
            // The word ends its line: measure to the right of its last character.
            SendMessageW(Handle(), EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&last), mark.end - 1);
            end.x = last.x + (mark.end - mark.start > 1 ? (last.x - start.x) / (mark.end - mark.start - 1) : 6);
        }
        const int y = start.y + baseline;
        if (y < client.top || start.y > client.bottom) {
            continue;
        }
        const utils::UniquePen pen(CreatePen(PS_SOLID, 1, mark.confidence != 0 ? kSureMarkColour : kUnsureMarkColour));
        const utils::ScopedSelectObject selected(dc, pen.Get());
        // A zigzag two pixels high with a period of four at 96 dots per inch, larger at larger scales.
        std::vector<POINT> wave;
        for (LONG x = start.x; x <= end.x; x += step) {
            wave.push_back({x, ((x - start.x) / step) % 2 == 0 ? y : y - step});
        }
        if (wave.size() >= 2) {
            Polyline(dc, wave.data(), static_cast<int>(wave.size()));
        }
    }
}

bool RichEditCtrl::IsSpellRestartKey(WPARAM key) const {
    const bool typingKey = (key >= 0x30 && key <= 0x5A) || key == VK_BACK || key == VK_SPACE || key == VK_DELETE;
    return spellingOn_ && typingKey && (!ControlDown() || (key != VK_SPACE && key != 'C')) && !AreCompletionsVisible();
}

void RichEditCtrl::OnFinalMessage(HWND window) {
    document_.Reset();
    spellingOn_ = false;
    marks_.clear();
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

void RichEditCtrl::ShowCompletions() {
    if (!completionsOn_) {
        return;
    }
    const CHARRANGE selection = Selection();
    const LONG line = static_cast<LONG>(SendMessageW(Handle(), EM_EXLINEFROMCHAR, 0, selection.cpMax));
    const LONG lineStart = static_cast<LONG>(SendMessageW(Handle(), EM_LINEINDEX, line, 0));
    const std::wstring text = GetTextRange(lineStart, selection.cpMax);
    const std::optional<size_t> wordStart = CompletionWordStart(text);
    if (!wordStart) {
        HideCompletions();
        return;
    }
    completionRange_ = {lineStart + static_cast<LONG>(*wordStart), selection.cpMax};
    completionList_.ShowSuggestions(PointBelow(completionRange_.cpMin), text.substr(*wordStart));
}

void RichEditCtrl::HideCompletions() {
    if (completionList_.Exists()) {
        ShowWindow(completionList_.Handle(), SW_HIDE);
        completionList_.SetRequested(false);
    }
}

bool RichEditCtrl::AreCompletionsVisible() const {
    return completionList_.Exists() && IsWindowVisible(completionList_.Handle());
}

void RichEditCtrl::OnSuggestionChosen(const wchar_t* text) {
    // Without a text SetText would clear the whole field.
    if (text != nullptr) {
        SetText(text, completionRange_.cpMin, completionRange_.cpMax, false);
    }
    HideCompletions();
    if (spellingOn_) {
        RestartSpellCheck();
    }
}

void RichEditCtrl::OnKillFocus(HWND next) {
    if (next != nullptr && completionList_.Exists() &&
        (next == completionList_.Handle() || IsChild(completionList_.Handle(), next))) {
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT list{};
        GetWindowRect(completionList_.Handle(), &list);
        if (PtInRect(&list, cursor)) {
            return;
        }
    }
    HideCompletions();
}

void RichEditCtrl::ShowContextMenu(LPARAM position) {
    POINT point{GET_X_LPARAM(position), GET_Y_LPARAM(position)};
    if (point.x == -1 && point.y == -1) {
        // From the keyboard: below the end of the selection.
        point = PointBelow(Selection().cpMax);
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(Handle(), &cursor);
    POINTL where{cursor.x, cursor.y};
    const LONG spellPosition =
        static_cast<LONG>(SendMessageW(Handle(), EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&where)));
    utils::UniqueMenu menu(BuildContextMenu(spellPosition));
    if (!menu) {
        return;
    }
    const UINT command = static_cast<UINT>(TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON,
                                                          point.x, point.y, 0, Handle(), nullptr));
    menu.Reset();
    RunCommand(command);
}

void RichEditCtrl::NotifyParent(UINT message) const {
    HWND parent = GetParent(Handle());
    if (parent != nullptr && IsWindow(parent)) {
        SendMessageW(parent, message, reinterpret_cast<WPARAM>(Handle()), 0);
    }
}

void RichEditCtrl::OnLink(const ENLINK& link) {
    if (link.msg == WM_MOUSEMOVE || link.msg == WM_SETCURSOR) {
        if (GetFocus() != Handle()) {
            SetFocus(Handle());
        }
    } else if (link.msg == WM_LBUTTONUP) {
        const std::wstring text = GetTextRange(link.chrg.cpMin, link.chrg.cpMax);
        if (!text.empty()) {
            if (const std::optional<std::wstring> address = LinkAddressToOpen(text)) {
                (void)utils::OpenUrl(*address);
            }
        }
    }
}

void RichEditCtrl::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_PAINT:
        NotifyParent(UWM_EDIT_PAINT);
        if (!marks_.empty()) {
            // The control paints first; the wavy marks go on top of its text.
            result = DefSubclassProc(Handle(), message, wParam, lParam);
            handled = true;
            if (const utils::ScopedDC dc(Handle()); dc) {
                DrawSpellingMarks(dc.Get());
            }
        }
        break;
    case WM_SETTEXT:
        result = DefSubclassProc(Handle(), message, wParam, lParam);
        handled = true;
        if (spellingOn_) {
            RestartSpellCheck();
        }
        break;
    case WM_TIMER:
        if (wParam == kSpellTimer) {
            OnSpellTimer();
            handled = true;
        }
        break;
    case spelling::UWM_SPELL_RESULTS:
        OnSpellResults();
        handled = true;
        break;
    case WM_COPY:
    case WM_CUT:
        CopySelection(message == WM_CUT);
        handled = true;
        result = 0;
        break;
    case WM_KEYDOWN:
        typing_ = false;
        // The control's own copy keys take the same way as WM_COPY and WM_CUT.
        if (const UINT clipboardMessage = ClipboardMessageForKey(wParam); clipboardMessage != 0) {
            SendMessageW(Handle(), clipboardMessage, 0, 0);
            handled = true;
            result = 0;
            break;
        }
        if (AreCompletionsVisible()) {
            switch (wParam) {
            case VK_RETURN:
                completionList_.CommitSuggestion();
                handled = true;
                break;
            case VK_PRIOR:
            case VK_NEXT:
            case VK_END:
            case VK_HOME:
            case VK_UP:
            case VK_DOWN:
                SendMessageW(completionList_.ListHandle(), WM_KEYDOWN, wParam, lParam);
                handled = true;
                break;
            default:
                break;
            }
            if (handled) {
                result = 0;
            }
        }
        break;
    case WM_CHAR:
        if (wParam == L' ' && ControlDown()) {
            ShowCompletions();
            handled = true;
            result = 0;
        } else if (wParam == VK_ESCAPE && AreCompletionsVisible()) {
            handled = true;
            result = 0;
        } else if (!ControlDown()) {
            typing_ = true;
        }
        break;
    case WM_KEYUP:
        if (AreCompletionsVisible()) {
            if (typing_) {
                ShowCompletions();
            }
            break;
        }
        if (IsSpellRestartKey(wParam)) {
            RestartSpellCheck();
        }
        if (typing_ || (ControlDown() && wParam == 'V')) {
            NotifyParent(UWM_EDIT_CHANGED);
        }
        break;
    case WM_KILLFOCUS:
        OnKillFocus(reinterpret_cast<HWND>(wParam));
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_XBUTTONDBLCLK:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MOUSEWHEEL:
    case WM_SIZE:
        HideCompletions();
        break;
    case WM_CONTEXTMENU:
        ShowContextMenu(lParam);
        handled = true;
        break;
    case WM_ENTERIDLE:
        if (wParam == MSGF_MENU) {
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        }
        break;
    case WM_NOTIFY: {
        // The parent hands the control's link notifications back to it.
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header != nullptr && header->hwndFrom == Handle() && header->code == EN_LINK) {
            OnLink(*reinterpret_cast<const ENLINK*>(lParam));
            handled = true;
            result = 0;
        }
        break;
    }
    default:
        if (message == UWM_SUGGESTION_CHOSEN) {
            OnSuggestionChosen(completionList_.ChosenText().c_str());
            handled = true;
            result = 0;
        }
        break;
    }
}

} // namespace controls
