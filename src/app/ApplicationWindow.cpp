#include "app/ApplicationWindow.h"

#include "common/ServicesSettings.h"
#include "languages/Languages.h"
#include "locale/Locale.h"
#include "resource.h"
#include "settings/Settings.h"
#include "utils/Messages.h"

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

    // No worker loads the services in the background, so nothing would send
    // the ready report: what it sets off runs at once.
    OnServicesLoaded();
    return true;
}

void ApplicationWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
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
}

void ApplicationWindow::OnFinalMessage(HWND) {
    PostQuitMessage(0);
}

void ApplicationWindow::OnCreate() {
    // Without a readable Options.json the defaults stand.
    static_cast<void>(settings::LoadSettings());
    common::ShareSettingsWithServices();

    utils::SetApplicationWindowHandle(Handle());
    utils::SetTaskbarCreatedMessage(RegisterWindowMessageW(L"TaskbarCreated"));
}

void ApplicationWindow::OnDestroy() {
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
        // Commands of windows the program does not have get the default processing.
        return false;
    }
}

void ApplicationWindow::OnWorkerStatus(WPARAM code, LPARAM) {
    switch (code) {
    case utils::kWorkerReady:
        OnServicesLoaded();
        break;
    default:
        break;
    }
}

void ApplicationWindow::OnServicesLoaded() {
    ApplySettings();
}

void ApplicationWindow::ApplySettings() {
    settings::Settings& settings = settings::GetSettings();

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
}

void ApplicationWindow::Shutdown() {
    if (shuttingDown_) {
        return;
    }
    shuttingDown_ = true;
    GatherState();
    // A failed save is not reported: the program is ending.
    static_cast<void>(settings::SaveSettings());

    Destroy();
}

void ApplicationWindow::GatherState() {
    settings::Settings& settings = settings::GetSettings();

    // Before the locale was first loaded its number says nothing; the stored
    // choice then stays.
    const int language = locale::GetLocale().LanguageNumber();
    if (languages::IsRealLanguage(language)) {
        settings.languageUI = language;
    }

    // No main window is open at the end of this run, so it stays hidden at the next start.
    settings.windowMainPlacement.showCmd = 0;
}

} // namespace windows
