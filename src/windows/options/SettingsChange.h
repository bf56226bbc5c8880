#pragma once
// How the options pages tell the application window what they changed.
#include <windows.h>

#include <functional>
#include <utility>

#include "locale/Observer.h"

namespace windows {

// Options pages: settings changed (sent to the application window; wParam a SettingsChange code, lParam flags).
constexpr UINT UWM_SETTINGS_CHANGED = WM_USER + 130; // 1154

// wParam of UWM_SETTINGS_CHANGED: which group of settings the options pages changed.
enum SettingsChange : WPARAM {
    kChangeTextSize = 0,
    kChangeLanguagePair = 1,
    kChangeHistory = 2,
    kChangeConnection = 3,
    kChangeHotKeys = 4,
    kChangeServices = 5,
    kChangeDisabledLanguages = 6,
    kChangePopupColours = 7,
    kChangeWindowStyle = 8,
    kChangeLast = kChangeWindowStyle,
};

// lParam bits of kChangePopupColours.
constexpr LPARAM kPopupColoursApply = 1;   // take the colours of the settings
constexpr LPARAM kPopupColoursPreview = 2; // show the popup as a preview when hidden

// Hears what the options stored, for as long as it is started: each window
// that shows settings holds one and puts the change into effect on itself.
// User-interface thread only.
class SettingsSubscription final : public locale::Observer {
public:
    using Handler = std::function<void(SettingsChange code, LPARAM flags)>;

    explicit SettingsSubscription(Handler handler) : handler_(std::move(handler)) {}
    ~SettingsSubscription() override { Stop(); }
    SettingsSubscription(const SettingsSubscription&) = delete;
    SettingsSubscription& operator=(const SettingsSubscription&) = delete;

    // In the order started: the application window's, started first, hears each change first.
    void Start();
    void Stop();

    void Tell(SettingsChange code, LPARAM flags) const { handler_(code, flags); }

private:
    Handler handler_;
};

// Tells every started subscription what the options stored; a code outside the list is ignored.
void NotifySettingsChanged(WPARAM code, LPARAM flags = 0);

} // namespace windows
