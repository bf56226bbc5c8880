// The gallery's text page: a hot-key field and the translation windows' rich
// text field with live spell checking and Ctrl+Space completions, both asked of
// one host (on this machine the local engine), to see and drive them as a user.
#include "TextGallery.h"

#include <windows.h>

#include "GalleryPage.h"
#include "controls/HotKeyCtrl.h"
#include "controls/RichEditCtrl.h"
#include "controls/StaticCtrl.h"
#include "services/SettingsCopy.h"
#include "settings/Settings.h"

namespace {

constexpr int kTextId = 100;
constexpr int kHotKeyId = 101;

class TextGalleryWindow : public GalleryPage {
private:
    void OnCreate() override {
        (void)hotKeyTitle_.Attach(Child(L"STATIC", L"Hot key: press a combination, Ctrl twice, or Escape", SS_LEFT));
        // Created at its size: an edit field given its text while it has no width scrolls the text out of
        // sight and stays scrolled after it grows.
        HWND hotKey = Child(L"EDIT", L"", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, kHotKeyId,
                            Scaled(220), Scaled(22));
        (void)hotKey_.Attach(hotKey);
        hotKey_.SetValue(0);
        (void)textTitle_.Attach(
            Child(L"STATIC", L"Text field: misspellings are marked; Ctrl+Space completes the word", SS_LEFT));
        HWND text = Child(L"RichEdit20W", L"", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP,
                          WS_EX_CLIENTEDGE, kTextId);
        if (text != nullptr && text_.Attach(text)) {
            text_.SetTextSize(11);
            (void)text_.Spelling().Enable(true);
            text_.Completion().Enable(true);
            SetFocus(text);
        }
    }

    void Layout(int width, int height) override {
        const int margin = Scaled(10);
        const int titleHeight = Scaled(20);
        const int gap = Scaled(6);
        int y = margin;
        MoveWindow(hotKeyTitle_.Handle(), margin, y, width - 2 * margin, titleHeight, TRUE);
        y += titleHeight + gap;
        MoveWindow(GetDlgItem(Handle(), kHotKeyId), margin, y, Scaled(220), Scaled(22), TRUE);
        y += Scaled(22) + 2 * gap;
        MoveWindow(textTitle_.Handle(), margin, y, width - 2 * margin, titleHeight, TRUE);
        y += titleHeight + gap;
        MoveWindow(text_.Handle(), margin, y, width - 2 * margin, height - margin - y, TRUE);
    }

    controls::StaticCtrl hotKeyTitle_;
    controls::StaticCtrl textTitle_;
    controls::HotKeyCtrl hotKey_;
    controls::RichEditCtrl text_;
};

} // namespace

int RunTextGallery(const std::wstring& host) {
    if (!controls::RichEditCtrl::LoadLibrary()) {
        return 1;
    }
    settings::GetSettings().spellHost = host;
    settings::GetSettings().suggestHost = host;
    // The host is on this machine: no proxy between.
    services::SettingsCopy values = services::GetSettingsCopy();
    values.connection.proxyType = net::ProxyType::Direct;
    services::SetSettingsCopy(values);

    TextGalleryWindow window;
    return window.Run(L"TextGallery", L"Text gallery", 560, 360);
}
