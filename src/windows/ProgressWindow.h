#pragma once
#include "ui/WindowImpl.h"

namespace windows {

// The small busy indicator that follows the cursor while a task runs its
// long phase: a strip of five cells whose light part sweeps to and fro. One
// window, made on first use and kept hidden between tasks; it shows only for
// a task that runs longer than kShowDelayMs, so a quick one shows none.
class ProgressWindow final : public ui::WindowImpl {
public:
    static constexpr int kWidth = 36;
    static constexpr int kHeight = 7;
    static constexpr UINT kShowDelayMs = 150;

    // A task began: the indicator, owned by `owner`, shows at the cursor
    // once the delay has passed. False when the window cannot be made.
    [[nodiscard]] bool Begin(HWND owner);
    // The task ended: hidden at once (or never shown).
    void End();
    [[nodiscard]] bool IsShown() const { return Exists() && IsWindowVisible(Handle()) != FALSE; }

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

private:
    void Show();
    void FollowCursor();
    void Paint(HDC dc);

    unsigned step_ = 0;
    bool reversed_ = false;
    // Screen pixels per pixel of the 36 by 7 design: the strip grows with the display's scale.
    int dpi_ = 96;
    [[nodiscard]] int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }
};

} // namespace windows
