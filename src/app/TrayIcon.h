#pragma once
#include <windows.h>
#include <shellapi.h>

namespace app {

// The program's icon in the notification area: the program icon, or the mouse
// icon while mouse mode is on. Its mouse messages come to the window as
// UWM_TRAY_NOTIFY. User-interface thread only.
class TrayIcon {
public:
    TrayIcon() = default;
    ~TrayIcon() { Remove(); }
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon for `window`, deleting any it had first (the shell may
    // have restarted and lost it, or not).
    bool Add(HWND window, bool mouseModeOn);
    // Changes the image in place after a switch of mouse mode.
    void Update(bool mouseModeOn);
    void Remove();

    [[nodiscard]] bool IsAdded() const { return added_; }

private:
    void Fill(bool mouseModeOn);

    NOTIFYICONDATAW data_{};
    bool added_ = false;
};

// Shows the tray menu at the cursor for `window` and returns when it closes;
// the chosen command reaches the window as WM_COMMAND.
void ShowTrayMenu(HWND window);

} // namespace app
