#include "controls/RichEditSpelling.h"

#include <richedit.h>
#include <richole.h>

#include <algorithm>
#include <string>
#include <utility>

#include "controls/RichEditCtrl.h"
#include "utils/UniqueHandle.h"

namespace controls {

namespace {

constexpr UINT_PTR kSpellTimer = 1;
constexpr UINT kSpellDelay = 1000;
// The rich edit's underline colours 5 (magenta) and 9 (dark blue): sure and unsure misspellings.
constexpr COLORREF kSureMarkColour = RGB(255, 0, 255);
constexpr COLORREF kUnsureMarkColour = RGB(0, 0, 128);

// IID_ITextDocument, which the import libraries do not all carry.
constexpr IID kTextDocumentId = {0x8CC497C0, 0xA1DF, 0x11CE, {0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D}};

} // namespace

bool RichEditSpelling::Enable(bool on) {
    if (!document_) {
        utils::ComPtr<IRichEditOle> richEdit;
        if (SendMessageW(field_.Handle(), EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(richEdit.Put())) == 0 ||
            !richEdit || FAILED(richEdit->QueryInterface(kTextDocumentId, reinterpret_cast<void**>(document_.Put())))) {
            document_.Reset();
        }
    }
    if (!document_) {
        on_ = false;
        return false;
    }
    on_ = on;
    if (on) {
        SetTimer(field_.Handle(), kSpellTimer, kSpellDelay, nullptr);
        RestartCheck();
    } else {
        ClearMarks();
        KillTimer(field_.Handle(), kSpellTimer);
    }
    return true;
}

void RichEditSpelling::Mark(std::vector<spelling::SpellResult> results) {
    marks_ = std::move(results);
    words_.clear();
    for (const spelling::SpellResult& mark : marks_) {
        words_.push_back(field_.GetTextRange(mark.start, mark.end));
    }
    InvalidateRect(field_.Handle(), nullptr, FALSE);
}

void RichEditSpelling::ClearMarks() {
    if (!marks_.empty()) {
        marks_.clear();
        words_.clear();
        InvalidateRect(field_.Handle(), nullptr, FALSE);
    }
}

bool RichEditSpelling::Holds(size_t mark) const {
    return mark < marks_.size() && marks_[mark].end > marks_[mark].start &&
           field_.GetTextRange(marks_[mark].start, marks_[mark].end) == words_[mark];
}

std::vector<spelling::SpellResult> RichEditSpelling::Marks() const {
    std::vector<spelling::SpellResult> holding;
    for (size_t i = 0; i < marks_.size(); ++i) {
        if (Holds(i)) {
            holding.push_back(marks_[i]);
        }
    }
    return holding;
}

void RichEditSpelling::DrawMarks() const {
    if (marks_.empty()) {
        return;
    }
    const HWND window = field_.Handle();
    const utils::ScopedDC dc(window);
    if (!dc) {
        return;
    }
    const int pixelsPerInch = GetDeviceCaps(dc.Get(), LOGPIXELSY);
    const int textHeight = MulDiv(field_.GetTextSize(), pixelsPerInch, 72);
    // Below the characters' descenders: a line of text is about 1.2 times its point size high.
    const int baseline = textHeight + textHeight / 5 + 1;
    const LONG step = std::max(2, MulDiv(2, pixelsPerInch, USER_DEFAULT_SCREEN_DPI));
    RECT client{};
    GetClientRect(window, &client);
    for (size_t i = 0; i < marks_.size(); ++i) {
        // A word the user has since moved or changed keeps no mark.
        if (!Holds(i)) {
            continue;
        }
        const spelling::SpellResult& mark = marks_[i];
        POINTL start{}, end{}, last{};
        SendMessageW(window, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&start), mark.start);
        SendMessageW(window, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&end), mark.end);
        if (end.y != start.y || end.x <= start.x) {
            // The word ends its line: measure to the right of its last character.
            SendMessageW(window, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&last), mark.end - 1);
            end.x = last.x + (mark.end - mark.start > 1 ? (last.x - start.x) / (mark.end - mark.start - 1) : 6);
        }
        const int y = start.y + baseline;
        if (y < client.top || start.y > client.bottom) {
            continue;
        }
        const utils::UniquePen pen(CreatePen(PS_SOLID, 1, mark.confidence != 0 ? kSureMarkColour : kUnsureMarkColour));
        const utils::ScopedSelectObject selected(dc.Get(), pen.Get());
        // A zigzag two pixels high with a period of four at 96 dots per inch, larger at larger scales.
        std::vector<POINT> wave;
        for (LONG x = start.x; x <= end.x; x += step) {
            wave.push_back({x, ((x - start.x) / step) % 2 == 0 ? y : y - step});
        }
        if (wave.size() >= 2) {
            Polyline(dc.Get(), wave.data(), static_cast<int>(wave.size()));
        }
    }
}

void RichEditSpelling::LeaveUnchecked() {
    unchecked_ = field_.GetText();
    ClearMarks();
}

void RichEditSpelling::OnTextChanged() {
    if (on_) {
        RestartCheck();
    }
}

void RichEditSpelling::OnKeyUp(WPARAM key) {
    const bool typingKey = (key >= 0x30 && key <= 0x5A) || key == VK_BACK || key == VK_SPACE || key == VK_DELETE;
    // Ctrl+Space asks for completions and Ctrl+C copies: neither changes the text.
    if (typingKey && (!RichEditCtrl::IsControlDown() || (key != VK_SPACE && key != 'C'))) {
        OnTextChanged();
    }
}

bool RichEditSpelling::OnTimer(WPARAM id) {
    if (id != kSpellTimer) {
        return false;
    }
    KillTimer(field_.Handle(), kSpellTimer);
    Check();
    return true;
}

void RichEditSpelling::OnResults() {
    // A check that ends after spelling was turned off marks nothing and starts none.
    if (!on_) {
        return;
    }
    if (!resultsCurrent_) {
        RestartCheck();
        return;
    }
    std::vector<spelling::SpellResult> results = checker_.Results();
    if (!results.empty()) {
        Mark(std::move(results));
    }
}

void RichEditSpelling::OnWindowGone() {
    document_.Reset();
    on_ = false;
    marks_.clear();
    words_.clear();
}

void RichEditSpelling::AppendMenuEntries(HMENU menu, LONG position) {
    menuMark_.reset();
    if (on_ && position >= 0) {
        for (size_t i = 0; i < marks_.size(); ++i) {
            if (marks_[i].start <= position && position <= marks_[i].end && Holds(i)) {
                menuMark_ = marks_[i];
                menuWord_ = words_[i];
                break;
            }
        }
    }
    if (!menuMark_) {
        return;
    }
    if (menuMark_->suggestions.empty()) {
        AppendMenuW(menu, MF_STRING, kRichEditNoSuggestions, L"No suggestions");
    }
    for (size_t i = 0; i < menuMark_->suggestions.size(); ++i) {
        AppendMenuW(menu, MF_STRING, kRichEditFirstSuggestion + i, menuMark_->suggestions[i].c_str());
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
}

void RichEditSpelling::RunMenuCommand(UINT command) {
    if (command >= kRichEditFirstSuggestion && menuMark_ &&
        command - kRichEditFirstSuggestion < menuMark_->suggestions.size()) {
        ChooseSuggestion(command - kRichEditFirstSuggestion);
    }
}

void RichEditSpelling::RestartCheck() {
    if (checker_.IsBusy()) {
        resultsCurrent_ = false;
        return;
    }
    resultsCurrent_ = true;
    ClearMarks();
    checker_.ClearResults();
    SetTimer(field_.Handle(), kSpellTimer, kSpellDelay, nullptr);
}

void RichEditSpelling::Check() {
    if (checker_.IsBusy()) {
        return;
    }
    const std::wstring text = field_.GetText();
    if (unchecked_ && *unchecked_ == text) {
        return;
    }
    unchecked_.reset();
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
    checker_.CheckText(field_.Handle(), single);
}

void RichEditSpelling::ChooseSuggestion(size_t index) {
    const spelling::SpellResult mark = *menuMark_;
    menuMark_.reset();
    // Only where the word still stands: an edit since the menu opened may have moved it.
    if (field_.GetTextRange(mark.start, mark.end) != menuWord_) {
        return;
    }
    field_.SetText(mark.suggestions[index].c_str(), mark.start, mark.end, false);
    ClearMarks();
    OnTextChanged();
    field_.NotifyParent(UWM_EDIT_CHANGED);
}

} // namespace controls
