#pragma once
#include <windows.h>

#include <string>

#include "controls/WindowStyle.h"
#include "locale/LocaleObserver.h"
#include "net/ConnectionSettings.h"
#include "ui/MessageFilter.h"
#include "ui/WindowImpl.h"
#include "utils/Thread.h"
#include "utils/UniqueHandle.h"
#include "windows/options/SettingsChange.h"

namespace windows {

// The program's home page, opened from the about box (README names it too).
constexpr wchar_t kHomePage[] = L"https://linguarist.org/";

// The about box: name, version, home page, and the result of an update check
// that each opening starts on a thread of its own. A modeless dialog owned by
// the application window; the object lives for the whole run.
class AboutWindow final : public ui::WindowImpl, public locale::LocaleObserver, public ui::MessageFilter {
public:
    AboutWindow() = default;
    ~AboutWindow() override;

    // Creates the box when it is not open and brings it to the foreground.
    void ShowAboutWindow(HWND owner);

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;
    void OnLocaleChanged() override;
    bool FilterMessage(MSG& message, HACCEL accelerators) override;

    // The status line's text for an answer of the update server.
    [[nodiscard]] static std::wstring StatusText(const std::wstring& answer);

protected:
private:
    void OnInitDialog();
    void OnDestroy();
    void OnAnswer(WPARAM token);
    void CentreOnOwnersMonitor(HWND owner);

    HICON icon_ = nullptr; // shared, not owned
    utils::UniqueFont boldFont_;

    // Each opening is a generation; an answer of an earlier opening is dropped.
    LONG generation_ = 0;
    // This opening asks the update host (one is set).
    bool checking_ = false;
    // The check of the latest opening; one the box no longer waits for is let go with what it owns.
    utils::Thread check_;
    // The window's frame follows the window-style setting while it is open.
    SettingsSubscription styleChanged_{[this](SettingsChange code, LPARAM) {
        if (code == kChangeWindowStyle) {
            static_cast<void>(controls::ApplyWindowStyle(Handle()));
        }
    }};
};

} // namespace windows
