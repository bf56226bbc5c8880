#pragma once
#include <windows.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <utility>

#include "locale/LocaleObserver.h"
#include "settings/Settings.h"

namespace app {

// The tooltip under the program's name: the popup hot key (as the options write it) and
// whether mouse mode is on, in the interface language.
[[nodiscard]] std::wstring TrayTooltip(bool mouseModeOn);

// The program's icon in the notification area: the program icon, or the mouse
// icon while mouse mode is on, with TrayTooltip's text, which follows the locale. Its mouse messages come to the window
// as UWM_TRAY_NOTIFY. An add the shell refuses (the program started before the notification area exists, as at logon)
// is tried again on a timer of the window, and the icon is added again whenever the shell announces itself.
// User-interface thread only.
class TrayIcon final : public locale::LocaleObserver {
public:
    // The shell's function, replaceable for tests.
    using Notify = std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)>;
    struct Retry {
        UINT intervalMs = 2000;
        UINT forMs = 60000;
    };
    // The window timer the retries use.
    static constexpr UINT_PTR kRetryTimer = 1001;

    TrayIcon() : TrayIcon(&Shell_NotifyIconW, Retry{}) {}
    TrayIcon(Notify notify, Retry retry) : notify_(std::move(notify)), retry_(retry) {}
    ~TrayIcon() override { Remove(); }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon for `window`, deleting any it had first (the shell may
    // have restarted and lost it, or not); a refused add is tried again.
    bool Add(HWND window, bool mouseModeOn);
    // The shell (re)started: an icon that was wanted is added again.
    void OnShellStarted();
    // The window's WM_TIMER; true when it was the retry's.
    bool OnTimer(UINT_PTR id);
    // Changes the image and tooltip in place after a switch of mouse mode or of the hot keys.
    void Update(bool mouseModeOn);
    void Remove();
    void OnLocaleChanged() override;

    [[nodiscard]] bool IsAdded() const { return added_; }

private:
    void Fill(bool mouseModeOn);
    bool TryAdd();
    void StopRetrying();

    Notify notify_;
    Retry retry_;
    NOTIFYICONDATAW data_{};
    bool mouseModeOn_ = false;
    bool added_ = false;
    // Add was called and Remove was not: the icon should be there.
    bool wanted_ = false;
    bool localeObserved_ = false;
    ULONGLONG retryUntil_ = 0;
};

// Gives the tray menu (the first sub-menu of its resource) its texts in the interface language,
// its History item only while the history is on, and its check marks: "On" while mouse mode is
// on, and the current way of answering.
void PrepareTrayMenu(HMENU menu, const settings::Settings& settings);

// Shows the tray menu at the cursor for `window` and returns when it closes;
// the chosen command reaches the window as WM_COMMAND.
void ShowTrayMenu(HWND window);

} // namespace app
