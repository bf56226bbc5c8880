#include "controls/RichEditLinks.h"

#include <richedit.h>

#include "controls/RichEditCtrl.h"
#include "utils/Shell.h"

namespace controls {

namespace {

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() &&
           CompareStringOrdinal(text.data(), static_cast<int>(prefix.size()), prefix.data(),
                                static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

std::optional<std::wstring> LinkAddressToOpen(std::wstring_view linkText) {
    std::wstring address(linkText);
    // The control detects "www." addresses without a scheme; they are web pages.
    if (StartsWithNoCase(address, L"www.")) {
        address = L"http://" + address;
    }
    if (!utils::IsOpenableUrl(address)) {
        return std::nullopt;
    }
    return address;
}

void RichEditLinks::SetUp() {
    const HWND window = field_.Handle();
    const LRESULT mask = SendMessageW(window, EM_GETEVENTMASK, 0, 0);
    SendMessageW(window, EM_SETEVENTMASK, 0, mask | ENM_LINK);
    SendMessageW(window, EM_AUTOURLDETECT, TRUE, 0);
}

bool RichEditLinks::OnNotify(const NMHDR* header) {
    if (header == nullptr || header->hwndFrom != field_.Handle() || header->code != EN_LINK) {
        return false;
    }
    OnLink(*reinterpret_cast<const ENLINK*>(header));
    return true;
}

void RichEditLinks::OnLink(const ENLINK& link) {
    if (link.msg == WM_MOUSEMOVE || link.msg == WM_SETCURSOR) {
        if (GetFocus() != field_.Handle()) {
            SetFocus(field_.Handle());
        }
    } else if (link.msg == WM_LBUTTONUP) {
        const std::wstring text = field_.GetTextRange(link.chrg.cpMin, link.chrg.cpMax);
        if (!text.empty()) {
            if (const std::optional<std::wstring> address = LinkAddressToOpen(text)) {
                (void)utils::OpenUrl(*address);
            }
        }
    }
}

} // namespace controls
