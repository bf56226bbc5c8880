#pragma once
#include <windows.h>

#include <functional>

#include "capture/Picture.h"
#include "capture/ScreenImage.h"
#include "ui/WindowImpl.h"

namespace windows {

// The screen frozen at the moment it was taken, dimmed, over every monitor,
// under a cross-hair: the user drags a rectangle, which shows undimmed (with a
// thin frame) while the drag goes on. The release ends it with the pixels of
// that rectangle; Esc, the right button, a click without a drag or another
// window taking the activation end it with nothing. The overlay takes the
// foreground while it is up and gives it back to the window that had it.
// User-interface thread only.
class RegionOverlay final : public ui::WindowImpl {
public:
    // Told once per Begin that succeeded: the region's picture, or null when the user cancelled.
    using Done = std::function<void(const capture::Picture* picture)>;

    explicit RegionOverlay(Done done);
    ~RegionOverlay() override;

    // Takes the whole virtual screen and shows the overlay over it. False when
    // one is up already, or the screen or the window could not be had (then
    // nothing is shown and `done` is not called).
    [[nodiscard]] bool Begin(HWND owner);
    // Ends an overlay that is up, with nothing.
    void Cancel();
    [[nodiscard]] bool Active() const { return Exists(); }

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

private:
    // The rectangle dragged so far, in screen pixels; empty before the drag starts.
    [[nodiscard]] RECT Selection() const;
    // The part of the window that shows the selection and its frame.
    [[nodiscard]] RECT SelectionArea() const;
    void OnPaint();
    void OnButtonDown(POINT screen);
    void OnMouseMove(POINT screen);
    void OnButtonUp(POINT screen);
    void End(bool chosen);
    [[nodiscard]] POINT ToScreen(LPARAM lParam) const;

    Done done_;
    capture::ScreenImage screen_;
    capture::ScreenImage dimmed_;
    HWND previousForeground_ = nullptr; // not owned
    bool pressed_ = false;
    bool dragging_ = false;
    bool ending_ = false;
    POINT from_{};
    POINT to_{};
};

} // namespace windows
