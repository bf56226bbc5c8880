#pragma once
#include <windows.h>

#include <string>

#include "audio/AudioObserver.h"
#include "windows/popup/WindowPopup.h"
#include "windows/popup/WindowPopupBase.h"
#include "worker/Request.h"

namespace windows {

// The mouse-mode strip: after a mouse selection, a small translucent square
// with the program icon next to the cursor. Under the mouse it turns opaque
// and widens to the actions chosen in the settings (web search, listen,
// copy); a click runs one and removes the strip. It never takes the focus.
// It keeps the text it was shown for; the popup translates, searches and
// speaks it.
class WindowPopupIcons final : public WindowPopupBase, public audio::AudioObserver {
public:
    // One cell, at 96 dots per inch.
    static constexpr int kCell = 22;
    // The bits of the PopupIcons setting, in the order of their cells.
    static constexpr int kWebSearchBit = 2;
    static constexpr int kListenBit = 4;
    static constexpr int kCopyBit = 8;

    enum class Cell { Translate, WebSearch, Listen, Copy, None };

    WindowPopupIcons(worker::RequestQueue& requests, WindowPopup& popup)
        : WindowPopupBase(true), requests_(requests), popup_(popup) {}
    ~WindowPopupIcons() override;

    // Creates the strip when it has none, and shows it next to the cursor, for `text`.
    void ShowIcons(HWND owner, const std::wstring& text);
    // Destroys the strip; the next ShowIcons makes it again.
    void Hide() override;
    void OnHoverBegin() override;
    void OnHoverEnd() override;

    // The action of the cell index-th from the left, with the icons of the setting.
    static Cell CellAt(int index, int popupIcons);
    static int CellCount(int popupIcons);
    // The string that says what a cell does.
    static UINT TooltipText(Cell cell);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    void OnAudioStarted() override;
    void OnAudioStopped() override;

private:
    void Paint(HDC dc);
    void OnClick(int x);
    void Resize(int cells) const;
    // One tool for each cell the strip widens to.
    void CreateTooltips();
    // The cell under the mouse is marked as a button is.
    void OnMouseMove(int x);

    worker::RequestQueue& requests_;
    WindowPopup& popup_;
    std::wstring text_;
    // Whether the listen icon was drawn enabled the last time.
    bool listenEnabled_ = false;
    // The cell under the mouse of a widened strip, or -1.
    int hotCell_ = -1;
    HWND tooltip_ = nullptr;
};

} // namespace windows
