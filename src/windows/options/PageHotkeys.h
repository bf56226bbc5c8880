#pragma once
#include <array>

#include "controls/HotKeyCtrl.h"
#include "controls/StaticCtrl.h"
#include "resource.h"
#include "windows/options/Page.h"

namespace windows {

// The eight hot keys and the switch that turns them all off.
class PageHotkeys final : public Page<IDD_PAGE_HOTKEYS> {
public:
    static constexpr int kFieldCount = 8;

    void OnLocaleChanged() override;

protected:
    void OnInit() override;
    void OnDestroy() override;
    void OnCommand(HWND control, UINT code, UINT id) override;
    void OnApply() override;

private:
    void EnableFields() const;

    controls::StaticCtrl title_;
    std::array<controls::HotKeyCtrl, kFieldCount> fields_;
};

} // namespace windows
