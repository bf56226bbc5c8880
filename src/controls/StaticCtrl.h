#pragma once
#include <windows.h>

#include "ui/WindowImpl.h"

namespace controls {

// A section title: a static control of a dialog, attached with Attach, that
// paints itself on the button face with a shaded line along its bottom edge.
// The text follows the static control's own alignment and ellipsis styles.
class StaticCtrl : public ui::WindowImpl {
public:
    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // The DrawText format for a static control of this style.
    static UINT TextFormat(DWORD style);

private:
    void Paint(HDC dc) const;
};

} // namespace controls
