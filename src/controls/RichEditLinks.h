#pragma once
#include <windows.h>

#include <richedit.h>

#include <optional>
#include <string>
#include <string_view>

namespace controls {

class RichEditCtrl;

// The address to open for the text of a link the control detected, or nothing when it must not be
// opened. Addresses detected without a scheme ("www.example.com") are web addresses and get "http://";
// anything else must be an address utils::IsOpenableUrl accepts (http, https, mailto).
std::optional<std::wstring> LinkAddressToOpen(std::wstring_view linkText);

// The addresses in a text field: the control detects them and reports the mouse on them (EN_LINK, which the
// field's parent hands back to the field); pointing at one focuses the field, a click opens it.
class RichEditLinks {
public:
    explicit RichEditLinks(RichEditCtrl& field) : field_(field) {}
    RichEditLinks(const RichEditLinks&) = delete;
    RichEditLinks& operator=(const RichEditLinks&) = delete;

    // Turns on the detection of addresses and their notifications.
    void SetUp();
    // A WM_NOTIFY the field got; true when it was the field's own link notification.
    bool OnNotify(const NMHDR* header);

private:
    void OnLink(const ENLINK& link);

    RichEditCtrl& field_;
};

} // namespace controls
