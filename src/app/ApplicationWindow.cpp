#include "app/ApplicationWindow.h"

#include "utils/Messages.h"
#include "settings/Settings.h"
#include "locale/Locale.h"
#include "common/ServicesSettings.h"
#include "resource.h"
#include "languages/Languages.h"

namespace windows {

bool ApplicationWindow::Create() {
    ui::WindowClassInfo windowClass;
    windowClass.name = L"ApplicationWindow";
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);

    ui::WindowCreateInfo info;
    info.style = WS_POPUP;
    info.x = 0;
    info.y = 0;
    info.width = 0;
    info.height = 0;
    if (!ui::WindowImpl::Create(windowClass, info)) {
        return false;
    }

    // Until the worker exists nothing reports that the services are loaded;
    // what that report sets off runs now, for the parts that exist. Once the
    // worker is started in OnCreate, this call goes away.
    OnServicesLoaded();
    return true;
}

void ApplicationWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    // The registered "TaskbarCreated" (the shell restarted): the tray icon is
    // added again here.

    switch (message) {
    case WM_CREATE:
        OnCreate();
        handled = true;
        return;
    case WM_DESTROY:
        OnDestroy();
        handled = true;
        return;
    case WM_CLOSE:
        // Another program asking us to close (taskkill, an uninstaller) must
        // not lose the user's settings: end as the Exit command does.
        Shutdown();
        handled = true;
        return;
    case WM_ENDSESSION:
        if (wParam != FALSE) {
            Shutdown();
        }
        handled = true;
        return;
    case WM_COMMAND:
        handled = OnCommand(LOWORD(wParam));
        return;
    case utils::UWM_WORKER_STATUS:
        OnWorkerStatus(wParam, lParam);
        handled = true;
        return;
    default:
        break;
    }

    // The other messages plug in here with the parts that handle them:
    // WM_TIMER 1000 and UWM_TRAY_NOTIFY (tray icon), WM_HOTKEY and WM_INPUT
    // and UWM_SELECTION_DRAGGED/UWM_SELECTION_DOUBLE_CLICKED (hot keys and
    // mouse mode), UWM_AUDIO_EVENT (audio player), UWM_SETTINGS_CHANGED
    // (options pages), UWM_QUEUE_TASK and UWM_QUERY_IDLE (worker),
    // UWM_WEB_SEARCH_SELECTION, UWM_LISTEN_RESULT, UWM_SHOW_ICONS,
    // UWM_SHOW_IN_MAIN_WINDOW, UWM_SHOW_POPUP_RESULT,
    // UWM_SHOW_WEB_SEARCH_RESULT and UWM_OPEN_IN_MAIN_WINDOW (task results).
}

void ApplicationWindow::OnFinalMessage(HWND) {
    PostQuitMessage(0);
}

void ApplicationWindow::OnCreate() {
    // Without a readable Options.json the defaults stand.
    static_cast<void>(settings::LoadSettings());
    common::ShareSettingsWithServices();

    // The history (History.json) is loaded here.
    // The exceptions list (Exceptions.json) is loaded here; when that fails the
    // default list is built.

    utils::SetApplicationWindowHandle(Handle());
    utils::SetTaskbarCreatedMessage(RegisterWindowMessageW(L"TaskbarCreated"));

    // The worker is given this window's handle and started here; it loads the
    // services and reports kWorkerReady or kWorkerFailed.
    // The hot keys are registered here.
}

void ApplicationWindow::OnDestroy() {
    // The tray icon is removed here, raw mouse input is stopped and every
    // registered hot key is unregistered.
    // The worker's running flag is cleared and its wake-up event signalled
    // here; a worker thread that still runs is waited for at most `timeout`
    // milliseconds, then its handle is closed. It is never killed.

    utils::SetApplicationWindowHandle(nullptr);
}

bool ApplicationWindow::OnCommand(WORD id) {
    settings::Settings& settings = settings::GetSettings();
    switch (id) {
    case ID_EXIT:
        Shutdown();
        return true;
    case ID_MOUSE_MODE_SHOW_ICON:
        settings.mouseMode = settings::MouseMode::ShowIcons;
        return true;
    case ID_MOUSE_MODE_SHOW_TRANSLATION:
        settings.mouseMode = settings::MouseMode::ShowTranslation;
        return true;
    default:
        // ID_SHOW_MAIN_WINDOW (also sent by a second copy of the program),
        // ID_ABOUT, ID_OPTIONS, ID_SHOW_HISTORY and ID_SHOW_KEYBOARD are
        // handled here once their windows exist: each creates its window on
        // demand, shows it and brings it to the foreground.
        return false;
    }
}

void ApplicationWindow::OnWorkerStatus(WPARAM code, LPARAM) {
    switch (code) {
    case utils::kWorkerReady:
        OnServicesLoaded();
        break;
    default:
        // kWorkerFailed (the start-up error box, then destruction without
        // saving), kWorkerIdleChanged (service buttons and Translate button
        // enabled or disabled), kWorkerLongBegin and kWorkerLongEnd (the busy
        // indicator) are handled here with the worker.
        break;
    }
}

void ApplicationWindow::OnServicesLoaded() {
    // The tray icon is added here.
    ApplySettings();
    // The popup's system window is created here, hidden.
}

void ApplicationWindow::ApplySettings() {
    settings::Settings& settings = settings::GetSettings();

    // The current service becomes the loaded service whose id is
    // translateServiceId, else the first enabled one that can translate; a
    // disabled one leaves the worker's choice.

    common::ApplyServicesOrder();

    locale::Locale& locale = locale::GetLocale();
    if (!locale.Load(settings.languageUI) && settings.languageUI != languages::kLanguageEnglish) {
        // Without English too every text is the built-in one.
        static_cast<void>(locale.Load(languages::kLanguageEnglish));
    }

    if (settings.IsLanguageDisabled(settings.languageFrom)) {
        settings.languageFrom = languages::kLanguageAuto;
    }
    if (settings.IsLanguageDisabled(settings.languageTo)) {
        settings.languageTo = languages::kLanguageAuto;
    }

    // Mouse mode is switched on or off here by mouseModeOn, which also updates
    // the tray icon.
    // The popup takes colorBack, colorText and colorFrame as its current
    // colours here.
    // The main window is shown here: with the help text on a first run (no
    // Options.json in the data folder), otherwise when the show state of
    // windowMainPlacement is not zero.
}

void ApplicationWindow::Shutdown() {
    if (shuttingDown_) {
        return;
    }
    shuttingDown_ = true;
    GatherState();

    // The history and then the exceptions list are saved here, before the
    // settings. Failures are not reported.
    static_cast<void>(settings::SaveSettings());

    Destroy();
}

void ApplicationWindow::GatherState() {
    settings::Settings& settings = settings::GetSettings();

    // The main window is asked first whether it exists and is visible; when it
    // exists it stores its placement, its two languages and its
    // back-translation pane height. There is none yet, so it counts as hidden.
    const bool mainWindowVisible = false;
    // The history window stores its placement (windowHistoryPlacement), the
    // keyboard window its state and the options window its placement here,
    // each when it exists.
    // translateServiceId becomes the current service's id here; until there are
    // services the loaded value stays.

    // Before the locale was first loaded its number says nothing; the stored
    // choice then stays.
    const int language = locale::GetLocale().LanguageNumber();
    if (languages::IsRealLanguage(language)) {
        settings.languageUI = language;
    }

    if (!mainWindowVisible) {
        // So that it stays hidden at the next start.
        settings.windowMainPlacement.showCmd = 0;
    }
}

} // namespace windows
