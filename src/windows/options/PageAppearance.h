#pragma once
#include <windows.h>

#include <array>

#include "controls/StaticCtrl.h"
#include "resource.h"
#include "utils/UniqueHandle.h"
#include "windows/options/Page.h"

namespace windows {

// The popup's colours (tried out on the popup as they are chosen), the icons of the mouse-mode strip and the
// program's own window style.
class PageAppearance final : public Page<IDD_PAGE_APPEARANCE> {
public:
    static constexpr int kColourCount = 3;

protected:
    void OnInit() override;
    void OnDestroy() override;
    void OnCommand(HWND control, UINT code, UINT id) override;
    void OnApply() override;
    void OnCancel() override;
    void OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

private:
    void MakeBrushes();
    void ChooseColour(int index);

    std::array<controls::StaticCtrl, 2> titles_;
    std::array<COLORREF, kColourCount> found_{};
    std::array<utils::UniqueBrush, kColourCount> brushes_;
    std::array<utils::UniqueIcon, 1> ownedIcons_;
};

} // namespace windows
