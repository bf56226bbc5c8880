#pragma once
#include <windows.h>

#include <array>

#include "controls/WindowStyle.h"
#include "locale/LocaleObserver.h"
#include "ui/MessageFilter.h"
#include "ui/WindowImpl.h"
#include "windows/options/PageAppearance.h"
#include "windows/options/PageBasics.h"
#include "windows/options/PageExceptions.h"
#include "windows/options/PageHotkeys.h"
#include "windows/options/PageInternet.h"
#include "windows/options/PageLanguages.h"
#include "windows/options/PageServices.h"
#include "windows/options/SettingsChange.h"

namespace windows {

// The options: a list of page names on the left and the chosen page beside
// it. A modeless dialog owned by the application window; the object lives for
// the whole run and each opening reads the settings afresh.
class OptionsWindow final : public ui::WindowImpl, public locale::LocaleObserver, public ui::MessageFilter {
public:
    static constexpr int kPageCount = 7;

    OptionsWindow();
    ~OptionsWindow() override;

    // Creates the window when it is not open and brings it to the foreground.
    void ShowOptionsWindow(HWND owner);
    // Saves where the window is into the settings (at its closing and at the program's end).
    void SavePlacement() const;

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;
    void OnLocaleChanged() override;
    bool FilterMessage(MSG& message, HACCEL accelerators) override;

    // The page shown now, -1 before the window exists.
    [[nodiscard]] int CurrentPage() const;
    void ShowPage(int index);

private:
    void OnInitDialog();
    void OnDestroy();
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void OnNotify(const NMHDR* header);
    // Every page stores its values; false, with the refusing page shown, when one cannot.
    bool Apply();
    void Cancel();
    void EnableApply(bool on) const;
    void PlaceWindow();

    PageBasics basics_;
    PageHotkeys hotkeys_;
    PageInternet internet_;
    PageServices services_;
    PageLanguages languages_;
    PageAppearance appearance_;
    PageExceptions exceptions_;
    // In the order of the page list.
    std::array<PageBase*, kPageCount> pages_;
    HWND pageList_ = nullptr; // not owned: the dialog's list box
    bool initialised_ = false;
    // The window's frame follows the window-style setting while it is open.
    SettingsSubscription styleChanged_{[this](SettingsChange code, LPARAM) {
        if (code == kChangeWindowStyle) {
            static_cast<void>(controls::ApplyWindowStyle(Handle()));
        }
    }};
};

} // namespace windows
