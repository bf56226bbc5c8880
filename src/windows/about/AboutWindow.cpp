#include "windows/about/AboutWindow.h"

#include <commctrl.h>

#include <memory>

#include "controls/WindowStyle.h"
#include "locale/Locale.h"
#include "resource.h"
#include "services/SettingsCopy.h"
#include "settings/Settings.h"
#include "ui/Fonts.h"
#include "ui/Images.h"
#include "utils/PostedObject.h"
#include "utils/Shell.h"
#include "utils/Version.h"
#include "windows/about/UpdateCheck.h"

namespace windows {

namespace {

// Posted by the check's thread: wParam the generation of the opening it ran for.
constexpr UINT kUpdateAnswer = WM_APP + 0x51;
// Shown as the box's name and put into the up-to-date message.
constexpr wchar_t kProductName[] = L"Linguarist";
constexpr int kIconSize = 48;

// What a check hands back to the box that started it.
struct UpdateAnswer {
    LONG generation = 0;
    std::wstring text;
};

// `format` with its "%s" replaced by `value`; the value is never read as a format.
std::wstring Filled(const std::wstring& format, const std::wstring& value) {
    // Only the first "%s" is replaced, and a text without one comes back unchanged. "Version %s"
    // with "3.2" gives "Version 3.2"; a "%s" inside the value would stay as plain text.
    std::wstring text = format;
    const size_t at = text.find(L"%s");
    if (at != std::wstring::npos) {
        text.replace(at, 2, value);
    }
    return text;
}

} // namespace

AboutWindow::~AboutWindow() {
    Destroy();
}

void AboutWindow::ShowAboutWindow(HWND owner) {
    if (!Exists()) {
        // Registers the link control's window class; a dialog template that contains such a
        // control cannot be created before that.
        INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LINK_CLASS};
        InitCommonControlsEx(&controls);
        if (!CreateModelessDialog(IDD_ABOUT, owner)) {
            return;
        }
    }
    // Reached for a new box and for an open one alike. An open box is only brought forward and
    // keeps its check; no second one starts.
    ShowWindow(Handle(), SW_SHOW);
    SetForegroundWindow(Handle());
}

std::wstring AboutWindow::StatusText(const std::wstring& answer) {
    // An empty answer, which is what a failed fetch leaves, is judged Unavailable and so ends in
    // the default case.
    const UpdateStatus status = EvaluateUpdateAnswer(answer, LINGUARIST_VERSION_WIDE);
    switch (status.state) {
    case UpdateState::NewVersion:
        return Filled(locale::GetString(IDS_UPDATE_AVAILABLE), status.version);
    case UpdateState::UpToDate:
        return Filled(locale::GetString(IDS_UP_TO_DATE), kProductName);
    default:
        return locale::GetString(IDS_UPDATE_SERVER_UNAVAILABLE);
    }
}

void AboutWindow::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog();
        // OK has the focus, not the first link.
        SetFocus(GetDlgItem(Handle(), IDOK));
        result = FALSE;
        handled = true;
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            Destroy();
            handled = true;
        }
        break;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if ((header->code == NM_CLICK || header->code == NM_RETURN) &&
            (header->idFrom == IDC_ABOUT_HOME_PAGE || header->idFrom == IDC_ABOUT_STATUS)) {
            static_cast<void>(utils::OpenUrl(kHomePage));
            handled = true;
        }
        break;
    }
    case kUpdateAnswer:
        OnAnswer(wParam);
        handled = true;
        break;
    default:
        break;
    }
}

void AboutWindow::OnInitDialog() {
    HWND dialog = Handle();
    // The check works from copies of its own: the settings may change, and the box close, while it runs.
    const LONG generation = ++generation_;
    const std::wstring& host = settings::GetSettings().updateHost;
    // Without an update host there is nothing to ask, and the box says the checks are off.
    checking_ = !host.empty();
    if (checking_) {
        static_cast<void>(check_.Start([dialog, generation, host, connection = services::GetSettingsCopy().connection] {
            auto answer = std::make_unique<UpdateAnswer>();
            answer->generation = generation;
            answer->text = FetchLatestVersion(host, connection);
            static_cast<void>(utils::PostOwned(dialog, kUpdateAnswer, std::move(answer)));
        }));
    }

    SetDlgItemTextW(dialog, IDC_ABOUT_NAME, kProductName);
    icon_ = ui::LoadIconImage(IDI_APP, ui::ScaledToScreen(kIconSize));
    SendDlgItemMessageW(dialog, IDC_ABOUT_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon_), 0);
    SetDlgItemTextW(dialog, IDC_ABOUT_HOME_PAGE, (std::wstring(L"<a>") + kHomePage + L"</a>").c_str());

    LOGFONTW bold{};
    if (GetObjectW(ui::DialogFont(), sizeof(bold), &bold) != 0) {
        bold.lfWeight = FW_BOLD;
        boldFont_.Reset(CreateFontIndirectW(&bold));
        SendDlgItemMessageW(dialog, IDC_ABOUT_NAME, WM_SETFONT, reinterpret_cast<WPARAM>(boldFont_.Get()), FALSE);
    }

    OnLocaleChanged();
    locale::GetLocale().Register(this);
    static_cast<void>(controls::ApplyWindowStyle(dialog));
    ui::RegisterMessageFilter(this);
    styleChanged_.Start();
    CentreOnOwnersMonitor(GetWindow(dialog, GW_OWNER));
}

void AboutWindow::OnDestroy() {
    static_cast<void>(controls::RemoveWindowStyle(Handle()));
    styleChanged_.Stop();
    ui::UnregisterMessageFilter(this);
    locale::GetLocale().Unregister(this);
    // The answer of this opening has nowhere to go now; a slow server never holds the closing up.
    ++generation_;
    check_.Release();
    // The icon is shared (ui/Images.h): the next opening and the other windows still show it.
    icon_ = nullptr;
    boldFont_.Reset();
}

void AboutWindow::OnLocaleChanged() {
    HWND dialog = Handle();
    SetWindowTextW(dialog, locale::GetString(IDS_ABOUT).c_str());
    SetDlgItemTextW(dialog, IDC_ABOUT_VERSION, (locale::GetString(IDS_VERSION) + LINGUARIST_VERSION_WIDE).c_str());
    SetDlgItemTextW(dialog, IDC_ABOUT_LINE, locale::GetString(IDS_ABOUT_DESCRIPTION).c_str());
    SetDlgItemTextW(dialog, IDC_ABOUT_STATUS,
                    locale::GetString(checking_ ? IDS_CHECKING_UPDATE : IDS_UPDATE_CHECKS_OFF).c_str());
}

bool AboutWindow::FilterMessage(MSG& message, HACCEL) {
    // Gives the modeless dialog its Tab, Enter and Esc keys. True means that the message has been
    // processed and must not be dispatched again.
    return Exists() && IsDialogMessageW(Handle(), &message) != FALSE;
}

void AboutWindow::OnAnswer(WPARAM token) {
    const std::unique_ptr<UpdateAnswer> answer = utils::TakePosted<UpdateAnswer>(Handle(), token);
    if (answer != nullptr && answer->generation == generation_ && Exists()) {
        SetDlgItemTextW(Handle(), IDC_ABOUT_STATUS, StatusText(answer->text).c_str());
    }
}

void AboutWindow::CentreOnOwnersMonitor(HWND owner) {
    MONITORINFO monitor{sizeof(monitor)};
    if (!GetMonitorInfoW(MonitorFromWindow(owner != nullptr ? owner : Handle(), MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        return;
    }
    RECT box{};
    GetWindowRect(Handle(), &box);
    const RECT& area = monitor.rcWork;
    // The work area leaves out the taskbar. With an area from 1920 to 3840 and a box 400 wide, x
    // is 1920 + (1920 - 400) / 2 = 2680.
    const int x = area.left + ((area.right - area.left) - (box.right - box.left)) / 2;
    const int y = area.top + ((area.bottom - area.top) - (box.bottom - box.top)) / 2;
    SetWindowPos(Handle(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace windows
