#pragma once
#include "ui/WindowImpl.h"

namespace windows {

// The small busy indicator that follows the cursor while a task runs its
// long phase: a strip of five cells whose light part sweeps to and fro.
class ProgressWindow final : public ui::WindowImpl {
public:
    static constexpr int kWidth = 36;
    static constexpr int kHeight = 7;

    // Creates it, owned by `owner`, unless it exists; it shows itself at the cursor.
    [[nodiscard]] bool Open(HWND owner);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

private:
    void FollowCursor();
    void Paint(HDC dc);

    unsigned step_ = 0;
    bool reversed_ = false;
    // Screen pixels per pixel of the 36 by 7 design: the strip grows with the display's scale.
    int dpi_ = 96;
    [[nodiscard]] int Scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }
};

} // namespace windows
