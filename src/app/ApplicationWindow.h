#pragma once
#include <memory>

#include "app/HotKeys.h"
#include "app/MouseTracker.h"
#include "app/TrayIcon.h"
#include "audio/AudioPlayer.h"
#include "capture/Picture.h"
#include "ui/WindowImpl.h"
#include "windows/ProgressWindow.h"
#include "windows/about/AboutWindow.h"
#include "windows/history/HistoryWindow.h"
#include "windows/icons/WindowPopupIcons.h"
#include "windows/keyboard/KeyboardWindow.h"
#include "windows/main/MainWindow.h"
#include "windows/options/OptionsWindow.h"
#include "windows/options/SettingsChange.h"
#include "windows/popup/WindowPopup.h"
#include "windows/region/RegionOverlay.h"
#include "worker/WorkerThread.h"

namespace app {

// The hidden window that owns every other window and subsystem of the run. It
// is never shown. It answers the hot keys, the tray icon and mouse mode, and
// gives each window the worker's request queue when it makes it; the windows'
// replies go to them directly. The tray menu and a second copy of the program
// send it commands (app/AppMessages.h has its own messages).
class ApplicationWindow final : public ui::WindowImpl {
public:
    ApplicationWindow();
    ~ApplicationWindow() override;

    // Creates the hidden window; its WM_CREATE loads what the user kept
    // (settings, history, exceptions), starts the worker and registers the hot
    // keys. False when the system refuses the window.
    [[nodiscard]] bool Create();

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Ends the message loop once the window is gone.
    void OnFinalMessage(HWND window) override;

private:
    // The program's own messages and the shell's registered one; false for any other.
    bool OnPrivateMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void OnCreate();
    void OnDestroy();
    bool OnCommand(WORD id);
    void OnWorkerStatus(WPARAM code);
    void OnTrayNotify(LPARAM mouseMessage);
    void OnTimer(UINT_PTR id);
    void OnHotKey(LPARAM lParam);
    // Raw input: the mouse buttons for mouse mode, the keys for hot keys of a modifier alone.
    void OnRawInput(HRAWINPUT input);
    void OnSelection();
    void OnSettingsChanged(windows::SettingsChange code);
    // The reply to a request of the window's own (the hot keys, mouse mode).
    void OnRequestDone(WPARAM token);
    // The main-window hot key's reply: the window opens with the selection and its translation.
    void OnShowInMainWindow(const services::TranslateData& record);
    // Opens a record (from the popup or the history) in the main window.
    void OpenInMainWindow(const services::TranslateData& record);

    // What the worker's "services loaded" report sets off.
    void OnServicesLoaded();
    void OnStartFailed();
    // Puts the settings into effect on the loaded program.
    void ApplySettings();
    void SetMouseMode(bool on);

    // Hands a request of the window's own to the worker unless it is busy (then it is dropped).
    void Ask(worker::Action action);

    // The region hot key and tray item: the popup goes and the overlay comes over the frozen screen.
    void BeginRegion();
    void ShowRegionOverlay();
    void OnRegionEnded(const capture::Picture* picture);
    // The picture hot key and tray item: the clipboard's picture, the clipboard left as it is.
    void TranslateClipboardPicture();
    // Where every picture to be read goes, a region's pixels with its place on the screen or the clipboard's
    // bytes: checked and made the file the recognizer reads, its translation shown in the popup next to the
    // region (a clipboard picture's by the cursor). What UWM_QUERY_PICTURE tells of it is kept, not its pixels.
    void TranslatePicture(capture::Picture picture);
    [[nodiscard]] LRESULT QueryPicture(WPARAM fact) const;

    // Gathers the windows' state into the settings, saves, and destroys the
    // window. Runs once; later requests are ignored.
    // Saves and ends; a failed save is told to the user unless the session is ending.
    void Shutdown(bool tellFailures = true);
    void GatherState();

    worker::WorkerThread worker_;
    // Made in OnCreate and shut down after the worker has stopped; the object
    // stays until the window object goes, in case a worker that did not stop
    // in time is still inside PlayAudio.
    std::unique_ptr<audio::AudioPlayer> audio_;
    HotKeys hotKeys_;
    // A hot-key field of the options window has the focus: the hot keys stay given up.
    bool hotKeysSuspended_ = false;
    MouseTracker mouse_;
    TrayIcon tray_;
    windows::ProgressWindow progress_;
    windows::AboutWindow about_;
    windows::HistoryWindow history_;
    windows::KeyboardWindow keyboard_;
    windows::WindowPopup popup_;
    windows::WindowPopupIcons icons_;
    windows::MainWindow mainWindow_;
    windows::OptionsWindow options_;
    windows::RegionOverlay region_{[this](const capture::Picture* picture) { OnRegionEnded(picture); }};
    // The last picture handed over as UWM_QUERY_PICTURE tells of it, without its bytes.
    struct PictureFacts {
        capture::PictureFormat format = capture::PictureFormat::None;
        int width = 0;
        int height = 0;
        RECT screen{};
        size_t bytes = 0;
        uint32_t checksum = 0;
    };
    PictureFacts lastPicture_;
    unsigned picturesHanded_ = 0;
    // The overlay waits for the programs under the hidden popup to draw themselves.
    bool regionPending_ = false;
    UINT taskbarCreated_ = 0;
    bool shuttingDown_ = false;
    bool servicesLoaded_ = false;
    // Started first, so the program's own part of a change comes before the windows'.
    windows::SettingsSubscription settingsChanged_{
        [this](windows::SettingsChange code, LPARAM) { OnSettingsChanged(code); }};
};

} // namespace app
