#pragma once
#include "ui/WindowImpl.h"

namespace windows {

// The hidden window that owns every other window and subsystem of the run. It
// is never shown. Other threads and windows talk to it through the private
// messages of utils/Messages.h; the tray menu and a second copy of the program
// send it commands.
class ApplicationWindow final : public ui::WindowImpl {
public:
    ApplicationWindow() = default;

    // Creates the hidden window; its WM_CREATE runs the start-up (settings,
    // process-wide handle, "TaskbarCreated"). False when the system refuses it.
    [[nodiscard]] bool Create();

    void ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) override;

    // Ends the message loop once the window is gone.
    void OnFinalMessage(HWND window) override;

private:
    void OnCreate();
    void OnDestroy();
    bool OnCommand(WORD id);
    void OnWorkerStatus(WPARAM code, LPARAM argument);

    // What the worker's "services loaded" report sets off.
    void OnServicesLoaded();
    // Puts the settings into effect on the loaded program.
    void ApplySettings();

    // Gathers the windows' state into the settings, saves, and destroys the
    // window. Runs once; later requests are ignored.
    void Shutdown();
    void GatherState();

    bool shuttingDown_ = false;
};

} // namespace windows
