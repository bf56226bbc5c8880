#pragma once
#include <windows.h>

#include "common/AudioObserver.h"
#include "windows/popup/WindowPopupBase.h"

namespace windows {

// The mouse-mode strip: after a mouse selection, a small translucent square
// with the program icon next to the cursor. Under the mouse it turns opaque
// and widens to the actions chosen in the settings (web search, listen,
// copy); a click runs one and removes the strip. It never takes the focus.
class WindowPopupIcons final : public WindowPopupBase, public common::AudioObserver {
public:
    // One cell, at 96 dots per inch.
    static constexpr int kCell = 22;
    // The bits of the PopupIcons setting, in the order of their cells.
    static constexpr int kWebSearchBit = 2;
    static constexpr int kListenBit = 4;
    static constexpr int kCopyBit = 8;

    enum class Cell { Translate, WebSearch, Listen, Copy, None };

    WindowPopupIcons() : WindowPopupBase(true) {}
    ~WindowPopupIcons() override;

    // Creates the strip when it has none, and shows it next to the cursor.
    void ShowIcons(HWND owner);
    // Destroys the strip; the next ShowIcons makes it again.
    void Hide() override;
    void OnHoverBegin() override;
    void OnHoverEnd() override;

    // The action of the cell index-th from the left, with the icons of the setting.
    static Cell CellAt(int index, int popupIcons);
    static int CellCount(int popupIcons);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    void OnAudioStarted() override;
    void OnAudioStopped() override;

private:
    void Paint(HDC dc);
    void OnClick(int x);
    void Resize(int cells) const;

    // Whether the listen icon was drawn enabled the last time.
    bool listenEnabled_ = false;
};

} // namespace windows
