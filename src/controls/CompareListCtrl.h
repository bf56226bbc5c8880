#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "services/CompareEngine.h"
#include "services/TranslateData.h"
#include "ui/WindowImpl.h"
#include "utils/UniqueHandle.h"

namespace controls {

// Sent to the list's parent when the user clicked a row with a translation;
// wParam the row's index, lParam 1 for a double click, else 0.
constexpr UINT UWM_COMPARE_PICK = WM_USER + 356; // 1380

// One service's row of a CompareListCtrl.
struct CompareListRow {
    enum class State { Waiting, Translated, Failed, Dropped };

    services::CompareService service;
    HICON icon = nullptr; // not owned: the service's own
    State state = State::Waiting;
    // The translation, or the failure's message.
    std::wstring text;
    DWORD elapsedMs = 0;
    // The whole translation record when the state is Translated.
    services::TranslateData record;
};

// The compare view: one row per service of a run, standing in the run's
// order, each with the service's icon and name, its translation (a failure's
// message dimmed) and how long it took. Rows fill in as they arrive; rows of
// any other run than the present one are not taken. Scrolls when the rows are
// taller than the list.
class CompareListCtrl : public ui::WindowImpl {
public:
    // A hidden child of parent without a position (the owner lays it out).
    [[nodiscard]] bool Create(HWND parent, int id);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Starts showing a run: every row waits, none is picked.
    void Begin(uint64_t run, std::vector<CompareListRow> rows);
    // Fills in the row a reply is for; false, and nothing changes, for a row of another run or no such row.
    bool Accept(const services::CompareRow& row);
    // The run is over: rows still waiting give up waiting, and no later row is taken.
    void Cancel();
    // Forgets every row.
    void Clear();

    uint64_t Run() const { return run_; }
    const std::vector<CompareListRow>& Rows() const { return rows_; }
    // The index of the row the user picked (or the owner marked), -1 for none.
    int Picked() const { return picked_; }
    void SetPicked(int index);
    // The row at a client point, -1 for none.
    int HitTest(POINT point) const;
    // The row's rectangle in client coordinates (after scrolling); empty for no such row.
    RECT RowRect(size_t index) const;

    // The rows' font: the face at the size in points, as a text field shows its text.
    void SetTextFont(const std::wstring& face, int points);
    HFONT TextFont() const { return font_.Get(); }
    // The face and text colours of a window that has its own (the popup's); a message and the status are drawn
    // halfway between them. Without, the system's window colours.
    void SetColours(COLORREF back, COLORREF text);
    // The width and height the rows would take with no line wider than maxWidth (the frame and the
    // scroll bar included): what a window sized to its content gives the list.
    [[nodiscard]] SIZE PreferredSize(int maxWidth) const;

private:
    void OnClick(POINT point, bool doubleClick);
    void OnScroll(int request);
    void ScrollTo(int position);
    // Measures every row at the present width and sets the scroll bar.
    void Measure();
    // A row's height with its text broken into lines of textWidth, in the font selected into dc.
    int RowHeight(HDC dc, const CompareListRow& row, int textWidth) const;
    // The list's own text names its rows in order, one per line ("name<TAB>status<TAB>text", each part on
    // one line), for screen readers and other programs that read windows; then the list is drawn again.
    void Changed();
    void Paint(HDC dc, const RECT& client) const;
    void PaintRow(HDC dc, const CompareListRow& row, const RECT& rect, bool picked) const;
    // The row's status at its right: waiting, or how long it took.
    std::wstring StatusText(const CompareListRow& row) const;
    int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    HFONT Font() const;
    COLORREF Back() const { return ownColours_ ? back_ : GetSysColor(COLOR_WINDOW); }
    COLORREF Text() const { return ownColours_ ? text_ : GetSysColor(COLOR_WINDOWTEXT); }
    COLORREF Dimmed() const;

    std::vector<CompareListRow> rows_;
    // Each row's top and height before scrolling, from Measure.
    std::vector<int> tops_;
    std::vector<int> heights_;
    int contentHeight_ = 0;
    int scroll_ = 0;
    uint64_t run_ = 0;
    int picked_ = -1;
    int dpi_ = 96;
    utils::UniqueFont font_;
    bool ownColours_ = false;
    COLORREF back_ = 0;
    COLORREF text_ = 0;
};

} // namespace controls
