#pragma once
#include <array>

#include "controls/StaticCtrl.h"
#include "resource.h"
#include "windows/options/Page.h"

namespace windows {

// The time-out, the proxy and the hosts asked for spelling, suggestions and updates.
class PageInternet final : public Page<IDD_PAGE_INTERNET> {
public:
    void OnLocaleChanged() override;

protected:
    void OnInit() override;
    void OnDestroy() override;
    void OnCommand(HWND control, UINT code, UINT id) override;
    bool OnValidate() override;
    void OnApply() override;

private:
    void FillProxyTypes(int selected);
    void EnableProxyFields() const;
    void Refuse(int field, const std::wstring& text) const;

    std::array<controls::StaticCtrl, 3> titles_;
};

} // namespace windows
