#include "controls/RichEditCompletion.h"

#include <string>

#include "controls/RichEditCtrl.h"

namespace controls {

namespace {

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

void RichEditCompletion::SetUp() {
    list_.SetOwner(field_.Handle());
}

void RichEditCompletion::Show() {
    if (!on_) {
        return;
    }
    const HWND window = field_.Handle();
    const CHARRANGE selection = field_.Selection();
    const LONG line = static_cast<LONG>(SendMessageW(window, EM_EXLINEFROMCHAR, 0, selection.cpMax));
    const LONG lineStart = static_cast<LONG>(SendMessageW(window, EM_LINEINDEX, line, 0));
    const std::wstring text = field_.GetTextRange(lineStart, selection.cpMax);
    const std::optional<size_t> wordStart = CompletionWordStart(text);
    if (!wordStart) {
        Hide();
        return;
    }
    range_ = {lineStart + static_cast<LONG>(*wordStart), selection.cpMax};
    list_.ShowSuggestions(field_.PointBelow(range_.cpMin), text.substr(*wordStart));
}

void RichEditCompletion::Hide() {
    if (list_.Exists()) {
        ShowWindow(list_.Handle(), SW_HIDE);
        list_.SetRequested(false);
    }
}

bool RichEditCompletion::IsVisible() const {
    return list_.Exists() && IsWindowVisible(list_.Handle());
}

bool RichEditCompletion::OnKeyDown(WPARAM key, LPARAM lParam) {
    if (!IsVisible()) {
        return false;
    }
    switch (key) {
    case VK_RETURN:
        list_.CommitSuggestion();
        return true;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
        SendMessageW(list_.ListHandle(), WM_KEYDOWN, key, lParam);
        return true;
    default:
        return false;
    }
}

bool RichEditCompletion::OnChar(WPARAM ch) {
    if (ch == L' ' && RichEditCtrl::IsControlDown()) {
        Show();
        return true;
    }
    return ch == VK_ESCAPE && IsVisible();
}

bool RichEditCompletion::OnKeyUp(bool typed) {
    if (!IsVisible()) {
        return false;
    }
    if (typed) {
        Show();
    }
    return true;
}

void RichEditCompletion::OnKillFocus(HWND next) {
    if (next != nullptr && list_.Exists() && (next == list_.Handle() || IsChild(list_.Handle(), next))) {
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT list{};
        GetWindowRect(list_.Handle(), &list);
        if (PtInRect(&list, cursor)) {
            return;
        }
    }
    Hide();
}

void RichEditCompletion::OnChosen() {
    field_.SetText(list_.ChosenText().c_str(), range_.cpMin, range_.cpMax, false);
    Hide();
}

bool RichEditCompletion::IsHiddenBy(UINT message) {
    switch (message) {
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
        return true;
    default:
        return false;
    }
}

} // namespace controls
