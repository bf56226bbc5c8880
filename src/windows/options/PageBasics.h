#pragma once
#include <array>

#include "controls/StaticCtrl.h"
#include "resource.h"
#include "windows/options/Page.h"

namespace windows {

// Start with Windows, the interface language, the text size, the automatic language pair and the history switch.
class PageBasics final : public Page<IDD_PAGE_BASICS> {
public:
    void OnLocaleChanged() override;

protected:
    void OnInit() override;
    void OnDestroy() override;
    void OnApply() override;

private:
    std::array<controls::StaticCtrl, 3> titles_;
};

} // namespace windows
