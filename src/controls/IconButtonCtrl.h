#pragma once
#include <windows.h>

#include "controls/Drawing.h"
#include "ui/WindowImpl.h"

namespace controls {

// A flat push button that shows only its icon on a coloured face, a shade
// lighter or darker while the mouse is over it and while it is pressed. It is
// a superclass of the system button: clicks reach the owner as ordinary
// button clicks (WM_COMMAND, BN_CLICKED).
class IconButtonCtrl : public ui::WindowImpl {
public:
    // A child of parent at the rectangle (parent's client coordinates), id 0.
    [[nodiscard]] bool Create(HWND parent, const RECT& rect = RECT{});

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // The face colour: DefaultColour stands for the system button face.
    void SetFaceColour(COLORREF colour) { face_ = colour; }
    COLORREF FaceColour() const { return face_; }
    // The button's image message with an icon (not owned).
    void SetIcon(HICON icon);

    bool IsHovered() const { return hovered_; }
    bool IsPressed() const { return pressed_; }

    // The colour the face is painted in for a state.
    static COLORREF PaintedFace(COLORREF face, bool hovered, bool pressed);

private:
    void Paint(HDC dc) const;
    void Redraw() const;

    COLORREF face_ = DefaultColour;
    bool hovered_ = false;
    bool pressed_ = false;
};

} // namespace controls
