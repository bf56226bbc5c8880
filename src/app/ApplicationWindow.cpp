#include "app/ApplicationWindow.h"

#include <cstdint>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/AppMessages.h"
#include "capture/ClipboardPicture.h"
#include "capture/ExceptionsList.h"
#include "capture/PictureBounds.h"
#include "controls/RichEditContextMenu.h"
#include "handoff/SettingsHandOff.h"
#include "history/HistoryStore.h"
#include "json/TextFile.h"
#include "languages/Languages.h"
#include "locale/Locale.h"
#include "resource.h"
#include "services/ServicesFactory.h"
#include "settings/Settings.h"
#include "utils/DataFolder.h"
#include "utils/PostedObject.h"
#include "utils/TextConversion.h"
#include "utils/TextFormat.h"
#include "utils/WindowHelpers.h"
#include "windows/ListenFailure.h"
#include "windows/options/SettingsChange.h"
#include "windows/popup/PopupColours.h"
#include "worker/WorkerStatus.h"

namespace app {
namespace {

constexpr UINT_PTR kTrayClickTimer = 1000;
// The screen is taken this long after the program's own popup went, so that the
// programs under it have drawn themselves again.
constexpr UINT_PTR kRegionTimer = 1001;
constexpr UINT kRegionRepaintMs = 150;
// Posted to itself after a failed start: the window may not be destroyed (and
// so wait for the worker) while the worker waits for the failure report.
constexpr UINT kDestroyAfterFailure = WM_APP + 1;
// The longest wait for the worker at shutdown when the settings give no usable time-out.
constexpr DWORD kDefaultShutdownWait = 10000;

// Accepts 1 to kTimeoutMax and replaces the rest, so 0 or -1 gives 10000. The test must come
// before the cast, which would turn -1 into the value of INFINITE, an endless wait.
DWORD ShutdownWait(int timeout) {
    if (timeout <= 0 || timeout > settings::kTimeoutMax) {
        return kDefaultShutdownWait;
    }
    return static_cast<DWORD>(timeout);
}

uint32_t Fnv1a(const capture::Picture& picture) {
    uint32_t hash = 2166136261u;
    const size_t step = picture.format == capture::PictureFormat::Pixels ? 4 : 1;
    const size_t take = picture.format == capture::PictureFormat::Pixels ? 3 : 1;
    for (size_t at = 0; at + take <= picture.bytes.size(); at += step) {
        for (size_t i = 0; i < take; ++i) {
            hash = (hash ^ picture.bytes[at + i]) * 16777619u;
        }
    }
    return hash;
}

} // namespace

ApplicationWindow::ApplicationWindow()
    : history_(worker_, [this](const services::TranslateData& record) { OpenInMainWindow(record); }),
      popup_(worker_, [this](const services::TranslateData& record) { OpenInMainWindow(record); }),
      icons_(worker_, popup_), mainWindow_(worker_) {}

// The body runs before the members are destroyed, so OnDestroy still finds the worker, the mouse
// and the audio alive.
ApplicationWindow::~ApplicationWindow() {
    // Handlers must still see the destruction if the loop ended without it.
    Destroy();
}

bool ApplicationWindow::Create() {
    ui::WindowClassInfo windowClass;
    windowClass.name = L"ApplicationWindow";
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.background = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);

    ui::WindowCreateInfo info;
    // A top-level window, though it shows nothing: a message-only window would not get broadcasts
    // such as TaskbarCreated.
    info.style = WS_POPUP;
    info.x = 0;
    info.y = 0;
    info.width = 0;
    info.height = 0;
    return ui::WindowImpl::Create(windowClass, info);
}

void ApplicationWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    handled = true;
    switch (message) {
    case WM_CREATE:
        OnCreate();
        return;
    case WM_DESTROY:
        OnDestroy();
        return;
    case WM_CLOSE:
        // Another program asking us to close (taskkill, an uninstaller) must
        // not lose the user's settings: end as the Exit command does.
        Shutdown();
        return;
    case WM_ENDSESSION:
        // No message box holds up the end of the session.
        if (wParam != FALSE) {
            Shutdown(false);
        }
        return;
    case WM_COMMAND:
        handled = OnCommand(LOWORD(wParam));
        return;
    case WM_TIMER:
        OnTimer(wParam);
        return;
    case WM_HOTKEY:
        OnHotKey(lParam);
        return;
    case WM_INPUT:
        OnRawInput(reinterpret_cast<HRAWINPUT>(lParam));
        // The system cleans up after raw input in the default processing.
        handled = false;
        return;
    default:
        handled = OnPrivateMessage(message, wParam, lParam, result);
        return;
    }
}

bool ApplicationWindow::OnPrivateMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
    case kDestroyAfterFailure:
        // Only after the failure was reported: another program may post this number too.
        if (shuttingDown_ && !servicesLoaded_) {
            Destroy();
        }
        return true;
    case worker::UWM_WORKER_STATUS:
        OnWorkerStatus(wParam);
        return true;
    case worker::UWM_REQUEST_DONE:
        OnRequestDone(wParam);
        return true;
    case UWM_TRAY_NOTIFY:
        OnTrayNotify(lParam);
        return true;
    case UWM_SELECTION_DRAGGED:
    case UWM_SELECTION_DOUBLE_CLICKED:
        OnSelection();
        return true;
    case windows::UWM_SETTINGS_CHANGED:
        // The options pages tell the windows directly; this door stays for other callers (the tests).
        windows::NotifySettingsChanged(wParam, lParam);
        return true;
    case controls::UWM_SUSPEND_HOTKEYS:
        hotKeysSuspended_ = wParam != FALSE;
        hotKeys_.Register(Handle(), !hotKeysSuspended_, settings::GetSettings());
        return true;
    case UWM_QUERY_IDLE:
        result = worker_.IsIdle() ? 1 : 0;
        return true;
    case UWM_QUERY_PICTURE:
        result = QueryPicture(wParam);
        return true;
    case controls::UWM_WEB_SEARCH_SELECTION:
        popup_.WebSearch(worker::TextSource::Selection, std::wstring());
        return true;
    case audio::UWM_AUDIO_EVENT:
        if (audio_) {
            audio_->HandleAudioEvents();
        }
        return true;
    default:
        break;
    }
    if (message != 0 && message == taskbarCreated_) {
        // The shell (re)started: the icon comes (back) once the services are loaded.
        tray_.OnShellStarted();
        return true;
    }
    return false;
}

// The 0 becomes the exit code that RunMessageLoop returns.
void ApplicationWindow::OnFinalMessage(HWND) {
    PostQuitMessage(0);
}

void ApplicationWindow::OnCreate() {
    settingsChanged_.Start();
    // A save the last run did not finish (it was killed) leaves its temporary file behind.
    if (std::wstring dataFolder; utils::DataFolderPath(dataFolder)) {
        static_cast<void>(json::RemoveLeftoverSaves(dataFolder));
    }
    // What the user kept; without a readable file the defaults stand.
    static_cast<void>(settings::LoadSettings());
    handoff::ShareSettingsWithServices();
    static_cast<void>(history::GetHistoryStore().Load());
    if (!capture::LoadExceptions()) {
        capture::ResetExceptions();
    }

    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");

    // Before the worker starts, which plays through it.
    audio_ = std::make_unique<audio::AudioPlayer>(Handle());
    audio_->Install();

    worker_.SetTargetWindow(Handle());
    static_cast<void>(worker_.Start());
    // Registered while the services load: one press made now waits in the
    // worker's slot and runs once they are there.
    hotKeys_.Register(Handle(), true, settings::GetSettings());
}

void ApplicationWindow::OnDestroy() {
    shuttingDown_ = true;
    KillTimer(Handle(), kRegionTimer);
    region_.Cancel();
    // Not owned by this window, so not destroyed with it.
    mainWindow_.Destroy();
    settingsChanged_.Stop();
    KillTimer(Handle(), kTrayClickTimer);
    tray_.Remove();
    // Directly, not through SetMouseMode: MouseModeOn keeps its value for the next start.
    mouse_.Stop();
    hotKeys_.Register(Handle(), false, settings::GetSettings());
    progress_.Destroy();
    // A worker still busy after the wait is let go with what it uses; it posts nothing that is read.
    worker_.SetTargetWindow(nullptr);
    worker_.Stop(ShutdownWait(settings::GetSettings().timeout));
    // The audio stops with the program, and its temporary file goes.
    if (audio_) {
        audio_->Shutdown();
    }
}

bool ApplicationWindow::OnCommand(WORD id) {
    settings::Settings& settings = settings::GetSettings();
    switch (id) {
    case ID_EXIT:
        Shutdown();
        return true;
    case ID_MOUSE_MODE_ON:
        // As a single click on the tray icon.
        SetMouseMode(!settings.mouseModeOn);
        return true;
    case ID_MOUSE_MODE_SHOW_ICON:
        settings.mouseMode = settings::MouseMode::ShowIcons;
        return true;
    case ID_MOUSE_MODE_SHOW_TRANSLATION:
        settings.mouseMode = settings::MouseMode::ShowTranslation;
        return true;
    case ID_SHOW_MAIN_WINDOW:
        if (!shuttingDown_) {
            mainWindow_.ShowMainWindow(Handle());
        }
        return true;
    case ID_SHOW_HISTORY:
        history_.ShowHistoryWindow(Handle());
        return true;
    case ID_SHOW_KEYBOARD:
        keyboard_.ShowKeyboardWindow(Handle());
        return true;
    case ID_OPTIONS:
        options_.ShowOptionsWindow(Handle());
        return true;
    case ID_ABOUT:
        about_.ShowAboutWindow(Handle());
        return true;
    case ID_TRANSLATE_REGION:
        BeginRegion();
        return true;
    case ID_TRANSLATE_PICTURE:
        TranslateClipboardPicture();
        return true;
    default:
        return false;
    }
}

void ApplicationWindow::OnWorkerStatus(WPARAM code) {
    // Reports that arrive while the window goes down (the shutdown wait
    // handles them) must not open anything.
    if (shuttingDown_) {
        return;
    }
    // Any program can post this message: each report is checked against what it says.
    switch (code) {
    case worker::kWorkerReady:
        if (!servicesLoaded_ && services::GetServicesFactory().CurrentService() != nullptr) {
            servicesLoaded_ = true;
            OnServicesLoaded();
        }
        break;
    case worker::kWorkerFailed:
        if (!servicesLoaded_ && !services::GetServicesFactory().InitializationError().empty()) {
            OnStartFailed();
        }
        break;
    case worker::kWorkerIdleChanged: {
        const bool idle = worker_.IsIdle();
        popup_.EnableServiceButtons(idle);
        mainWindow_.EnableTranslateControls(idle);
        break;
    }
    case worker::kWorkerLongBegin:
        // A task that already ended needs no indicator.
        if (!worker_.IsIdle()) {
            static_cast<void>(progress_.Begin(Handle()));
        }
        break;
    case worker::kWorkerLongEnd:
        progress_.End();
        // A service whose script stopped responding is out for the rest of the
        // run; the user's next request goes to another one.
        services::GetServicesFactory().ReplaceStoppedCurrent();
        break;
    default:
        break;
    }
}

void ApplicationWindow::OnServicesLoaded() {
    static_cast<void>(tray_.Add(Handle(), false));
    // Asked before anything is saved in this run.
    std::wstring optionsPath;
    const bool firstRun = !utils::DataFilePath(optionsPath, L"Options.json") || !utils::FileExists(optionsPath);
    ApplySettings();
    // A main window opened while the services loaded (a second start, a hot key) has no buttons yet.
    mainWindow_.OnServicesLoaded();
    if (firstRun) {
        mainWindow_.ShowMainWindow(Handle());
        mainWindow_.ShowHelpText();
    } else if (settings::GetSettings().windowMainPlacement.showCmd != 0) {
        mainWindow_.ShowMainWindow(Handle());
    }
    static_cast<void>(popup_.Create(Handle()));
}

void ApplicationWindow::OnStartFailed() {
    // Raised before the message box, which runs its own message loop: hot keys are already
    // registered, and their tasks are refused from here on. Shutdown returns at once as well, so a
    // failed start saves nothing over the user's files.
    shuttingDown_ = true;
    const std::wstring& error = services::GetServicesFactory().InitializationError();
    std::wstring text = L"Program initialization error:\n\n";
    text += error;
    text += L"\n\nProgram will be closed.";
    MessageBoxW(Handle(), text.c_str(), L"Linguarist", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
    PostMessageW(Handle(), kDestroyAfterFailure, 0, 0);
}

void ApplicationWindow::ApplySettings() {
    settings::Settings& settings = settings::GetSettings();
    services::ServicesFactory& factory = services::GetServicesFactory();

    services::ITranslateService* chosen = factory.FindService(settings.translateServiceId);
    if (chosen == nullptr || !chosen->IsVisible() || !chosen->HasCapability(services::CapabilityTranslate)) {
        chosen = nullptr;
        for (services::ITranslateService* service : factory.Services()) {
            if (service->IsVisible() && service->HasCapability(services::CapabilityTranslate) &&
                !settings.IsServiceDisabled(service->GetId())) {
                chosen = service;
                break;
            }
        }
    }
    // A disabled choice leaves the worker's.
    if (chosen != nullptr && !settings.IsServiceDisabled(chosen->GetId())) {
        static_cast<void>(factory.SelectService(chosen->GetId()));
    }

    handoff::ApplyServicesOrder();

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

    SetMouseMode(settings.mouseModeOn);

    windows::SetPopupColours(windows::PopupColours{settings.colorBack, settings.colorText, settings.colorFrame});
}

// Leaves in the settings what really happened, not what was asked. If the mouse cannot be started,
// mouseModeOn stays false, the icon shows that, and the next tray click tries to switch it on
// again.
void ApplicationWindow::SetMouseMode(bool on) {
    settings::Settings& settings = settings::GetSettings();
    settings.mouseModeOn = false;
    if (on) {
        settings.mouseModeOn = mouse_.Start(Handle());
    } else {
        mouse_.Stop();
    }
    tray_.Update(settings.mouseModeOn);
}

void ApplicationWindow::OnTrayNotify(LPARAM mouseMessage) {
    switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONDOWN:
        // A single click acts only once no second click came.
        SetTimer(Handle(), kTrayClickTimer, GetDoubleClickTime(), nullptr);
        break;
    case WM_LBUTTONDBLCLK:
        KillTimer(Handle(), kTrayClickTimer);
        OnCommand(ID_SHOW_MAIN_WINDOW);
        break;
    case WM_RBUTTONDOWN:
        ShowTrayMenu(Handle());
        break;
    default:
        break;
    }
}

void ApplicationWindow::OnTimer(UINT_PTR id) {
    if (tray_.OnTimer(id)) {
        return;
    }
    if (id == kTrayClickTimer) {
        KillTimer(Handle(), kTrayClickTimer);
        SetMouseMode(!settings::GetSettings().mouseModeOn);
    } else if (id == kRegionTimer) {
        KillTimer(Handle(), kRegionTimer);
        ShowRegionOverlay();
    }
}

void ApplicationWindow::OnHotKey(LPARAM lParam) {
    const settings::Settings& settings = settings::GetSettings();
    HWND focused = utils::FocusedWindow();
    const HotKeyAction action =
        hotKeys_.Match(PressedHotKeyValue(lParam), settings, GetTickCount(), GetDoubleClickTime());
    const bool smart = settings.useSmartDetection;
    switch (action) {
    case HotKeyAction::None:
        return;
    case HotKeyAction::MainWindow:
        // A full-screen game or video keeps its keys to itself.
        if (smart && capture::SmartDetectionTest(focused, true)) {
            return;
        }
        if (capture::IsExcluded(focused, smart)) {
            OnCommand(ID_SHOW_MAIN_WINDOW);
            mainWindow_.LoadRecord(nullptr, true);
            return;
        }
        Ask(worker::Action::MainWindow);
        return;
    // A game or a video is where these are wanted: neither the exceptions nor full-screen detection hold them back.
    case HotKeyAction::TranslateRegion:
        BeginRegion();
        return;
    case HotKeyAction::TranslatePicture:
        TranslateClipboardPicture();
        return;
    default:
        break;
    }
    if (!worker_.IsIdle() || capture::IsExcluded(focused, smart)) {
        return;
    }
    switch (action) {
    case HotKeyAction::PopupWindow:
        popup_.TranslateSelection(worker::Placement::AtCursor, POINT{});
        break;
    case HotKeyAction::WebSearch:
        popup_.WebSearch(worker::TextSource::Selection, std::wstring());
        break;
    case HotKeyAction::ListenText:
        Ask(worker::Action::Listen);
        break;
    case HotKeyAction::CopyTranslation:
        Ask(worker::Action::CopyTranslation);
        break;
    case HotKeyAction::ReplaceSelection:
        Ask(worker::Action::ReplaceSelection);
        break;
    default:
        break;
    }
}

void ApplicationWindow::OnRawInput(HRAWINPUT input) {
    RAWINPUT raw{};
    UINT size = sizeof(raw);
    // The buffer holds one RAWINPUT, which is enough for mouse and keyboard. A larger report from
    // another device fails with -1 and is ignored.
    if (GetRawInputData(input, RID_INPUT, &raw, &size, sizeof(RAWINPUTHEADER)) == static_cast<UINT>(-1)) {
        return;
    }
    if (raw.header.dwType == RIM_TYPEMOUSE) {
        mouse_.OnRawButtons(raw.data.mouse.usButtonFlags);
    } else if (raw.header.dwType == RIM_TYPEKEYBOARD) {
        const bool keyUp = (raw.data.keyboard.Flags & RI_KEY_BREAK) != 0;
        // A value means that the key completed a press. It has the form of the WM_HOTKEY lParam,
        // so OnHotKey treats both alike.
        if (const std::optional<LPARAM> press = hotKeys_.OnRawKeyboard(raw.data.keyboard.VKey, keyUp)) {
            OnHotKey(*press);
        }
    }
}

void ApplicationWindow::OnSelection() {
    if (!worker_.IsIdle()) {
        return;
    }
    if (settings::GetSettings().mouseMode == settings::MouseMode::ShowTranslation) {
        POINT anchor{};
        windows::WindowPopupBase::CursorAnchor(anchor, true);
        popup_.TranslateSelection(worker::Placement::AtPoint, anchor);
    } else {
        Ask(worker::Action::Capture);
    }
}

void ApplicationWindow::OnSettingsChanged(windows::SettingsChange code) {
    // What belongs to the program as a whole; each window puts the rest into effect on itself.
    switch (code) {
    case windows::kChangeLanguagePair:
    case windows::kChangeDisabledLanguages:
    case windows::kChangeServices:
        handoff::ShareSettingsWithServices();
        break;
    case windows::kChangeHistory:
        if (!settings::GetSettings().enableHistory) {
            history::GetHistoryStore().Clear();
        }
        break;
    case windows::kChangeConnection:
        handoff::ShareSettingsWithServices();
        // The next request of each service connects again, with the new settings.
        for (services::ITranslateService* service : services::GetServicesFactory().Services()) {
            service->Disconnect();
        }
        break;
    case windows::kChangeHotKeys:
        hotKeys_.Register(Handle(), !hotKeysSuspended_, settings::GetSettings());
        // The tooltip names the popup hot key.
        tray_.Update(settings::GetSettings().mouseModeOn);
        break;
    default:
        break;
    }
}

void ApplicationWindow::OnRequestDone(WPARAM token) {
    const std::unique_ptr<worker::Reply> reply = utils::TakePosted<worker::Reply>(Handle(), token);
    if (reply == nullptr || shuttingDown_) {
        return;
    }
    switch (reply->request.action) {
    case worker::Action::MainWindow:
        OnShowInMainWindow(reply->record);
        break;
    case worker::Action::Listen:
        if (reply->worked) {
            windows::ReportListenFailure(Handle(), reply->code);
        }
        break;
    case worker::Action::Capture:
        if (reply->worked) {
            icons_.ShowIcons(Handle(), reply->record.text);
        }
        break;
    case worker::Action::CopyTranslation:
    case worker::Action::ReplaceSelection:
        // The user's text and clipboard were left alone; what went wrong is told by the cursor.
        if (reply->worked && reply->code != services::ResultCode::Success) {
            popup_.ShowFailure(*reply);
        }
        break;
    default:
        break;
    }
}

void ApplicationWindow::OnShowInMainWindow(const services::TranslateData& record) {
    OnCommand(ID_SHOW_MAIN_WINDOW);
    if (record.text.empty()) {
        static_cast<void>(mainWindow_.LoadRecord(nullptr, true));
    } else if (mainWindow_.LoadRecord(&record, true)) {
        history::RecordTranslation(record);
    }
}

void ApplicationWindow::OpenInMainWindow(const services::TranslateData& record) {
    OnCommand(ID_SHOW_MAIN_WINDOW);
    static_cast<void>(mainWindow_.LoadRecord(&record, true));
}

void ApplicationWindow::Ask(worker::Action action) {
    if (shuttingDown_ || !worker_.IsIdle()) {
        return;
    }
    // The worker gets the languages with the request: it never reads the settings.
    const settings::Settings& settings = settings::GetSettings();
    const int from = action == worker::Action::Listen ? languages::kLanguageAuto : settings.languageFrom;
    static_cast<void>(worker_.Submit(
        worker::MakeRequest(action, worker::TextSource::Selection, std::wstring(), from, settings.languageTo),
        Handle()));
}

void ApplicationWindow::BeginRegion() {
    if (shuttingDown_ || !servicesLoaded_ || region_.Active() || regionPending_) {
        return;
    }
    mouse_.SetPaused(true);
    // The program's own windows go off the screen before it is taken.
    const auto shown = [](HWND window) { return window != nullptr && IsWindowVisible(window) != FALSE; };
    if (shown(popup_.Handle()) || shown(icons_.Handle())) {
        popup_.Hide();
        icons_.Hide();
        regionPending_ = SetTimer(Handle(), kRegionTimer, kRegionRepaintMs, nullptr) != 0;
        if (regionPending_) {
            return;
        }
    }
    ShowRegionOverlay();
}

void ApplicationWindow::ShowRegionOverlay() {
    regionPending_ = false;
    if (shuttingDown_ || !region_.Begin(Handle())) {
        mouse_.SetPaused(false);
    }
}

void ApplicationWindow::OnRegionEnded(const capture::Picture* picture) {
    mouse_.SetPaused(false);
    if (picture != nullptr && !shuttingDown_) {
        TranslatePicture(*picture);
    }
}

void ApplicationWindow::TranslateClipboardPicture() {
    if (shuttingDown_ || !servicesLoaded_) {
        return;
    }
    if (capture::Picture picture; capture::ReadClipboardPicture(Handle(), picture)) {
        TranslatePicture(std::move(picture));
    }
}

void ApplicationWindow::TranslatePicture(capture::Picture picture) {
    lastPicture_ = PictureFacts{picture.format, picture.width,        picture.height,
                                picture.screen, picture.bytes.size(), Fnv1a(picture)};
    ++picturesHanded_;
    // A region's translation stands next to it; a clipboard picture has no place but the cursor.
    const RECT screen = picture.screen;
    const RECT* region = picture.format == capture::PictureFormat::Pixels ? &screen : nullptr;
    auto file = std::make_shared<std::string>();
    bool png = false;
    const capture::PictureCheck check = capture::PictureFile(picture, *file, png);
    // The pixels go before the file travels: only the file is read.
    picture = capture::Picture{};
    switch (check) {
    case capture::PictureCheck::Ok:
        popup_.TranslatePicture(std::move(file), png, region);
        break;
    case capture::PictureCheck::TooLarge:
        popup_.ShowPictureMessage(locale::GetString(IDS_ERROR_PICTURE_TOO_LARGE), region);
        break;
    case capture::PictureCheck::Malformed:
        popup_.ShowPictureMessage(locale::GetString(IDS_ERROR_NOTHING_TO_TRANSLATE), region);
        break;
    }
}

LRESULT ApplicationWindow::QueryPicture(WPARAM fact) const {
    const PictureFacts& picture = lastPicture_;
    switch (fact) {
    case kPictureCount:
        return picturesHanded_;
    case kPictureFormat:
        return static_cast<LRESULT>(picture.format);
    case kPictureWidth:
        return picture.width;
    case kPictureHeight:
        return picture.height;
    case kPictureLeft:
        return picture.screen.left;
    case kPictureTop:
        return picture.screen.top;
    case kPictureRight:
        return picture.screen.right;
    case kPictureBottom:
        return picture.screen.bottom;
    case kPictureBytes:
        return static_cast<LRESULT>(picture.bytes);
    case kPictureChecksum:
        return picture.checksum;
    default:
        return -1;
    }
}

void ApplicationWindow::Shutdown(bool tellFailures) {
    if (shuttingDown_) {
        return;
    }
    shuttingDown_ = true;
    GatherState();
    // Before the history is saved, as the window's own closing would.
    history_.SavePlacement();
    keyboard_.SaveState();
    // A save that fails keeps the old file; the user is told which and why, once for all of them.
    std::wstring failures;
    const auto save = [&failures](bool saved, const wchar_t* name) {
        if (saved) {
            return;
        }
        const DWORD error = GetLastError();
        std::wstring path;
        if (!utils::DataFilePath(path, name)) {
            path = name;
        }
        if (!failures.empty()) {
            failures += L"\n\n";
        }
        failures += utils::FillPlaceholders(locale::GetString(IDS_SAVE_FAILED), {path, utils::SystemMessage(error)});
    };
    save(history::GetHistoryStore().Save(), history::kHistoryFile);
    save(capture::SaveExceptions(), capture::kExceptionsFile);
    save(settings::SaveSettings(), settings::kOptionsFile);
    if (!failures.empty() && tellFailures) {
        MessageBoxW(nullptr, failures.c_str(), L"Linguarist", MB_OK | MB_ICONWARNING | MB_TOPMOST);
    }
    Destroy();
}

void ApplicationWindow::GatherState() {
    settings::Settings& settings = settings::GetSettings();

    // Without a current service the stored identifier stays, so the user's choice is not lost.
    if (const services::ITranslateService* current = services::GetServicesFactory().CurrentService()) {
        settings.translateServiceId = current->GetId();
    }
    // Before the locale was first loaded its number says nothing; the stored
    // choice then stays.
    const int language = locale::GetLocale().LanguageNumber();
    if (languages::IsRealLanguage(language)) {
        settings.languageUI = language;
    }

    // A minimized window still counts as visible here, so it comes back at the next start.
    const bool mainVisible = mainWindow_.Exists() && IsWindowVisible(mainWindow_.Handle()) != FALSE;
    mainWindow_.SaveMainWindowState();
    // A main window closed before the end stays hidden at the next start.
    if (!mainVisible) {
        // Written after SaveMainWindowState so that the zero has the last word; OnServicesLoaded
        // tests it at the next start.
        settings.windowMainPlacement.showCmd = 0;
    }
    // An open options window keeps its place for the next opening.
    options_.SavePlacement();
}

} // namespace app
