/*
 * Edits the time-out, the proxy and the service hosts in two stages. OnValidate checks the typed
 * fields without storing anything and stops at the first bad one; OnApply then works on a copy of
 * the connection settings and hands it back whole if something in it changed. The position in the
 * proxy list is itself the stored proxy type, and it also decides whether the proxy fields are
 * enabled. The hosts are written directly to the settings, apart from that copy.
 */
#include "windows/options/PageInternet.h"

#include <cwchar>
#include <string>

#include "locale/Locale.h"
#include "net/HttpClient.h"
#include "settings/Settings.h"
#include "ui/ControlHelpers.h"

namespace windows {

namespace {

constexpr const wchar_t* kTimeouts[] = {L"5", L"10", L"15", L"30", L"60"};
// In the order of the stored proxy type.
constexpr UINT kProxyTypes[] = {IDS_PROXY_SYSTEM, IDS_PROXY_NONE, IDS_PROXY_MANUAL};
// Position of IDS_PROXY_MANUAL in kProxyTypes; moving that entry means changing this number.
constexpr int kManualProxy = 2;
// Same order as the hosts array in OnApply, which pairs the two by index.
constexpr int kHostFields[] = {IDC_INTERNET_SPELL, IDC_INTERNET_SUGGEST, IDC_INTERNET_UPDATE};

std::wstring TextOf(HWND window) {
    // One more than the length, because GetWindowTextW counts the terminator in the buffer size
    // but not in its result. "8080" gets a buffer of 5, 4 is returned, and the resize drops the
    // spare character. A failed or empty read returns 0 and so gives an empty string.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Spaces around a host are a slip of the pen, not part of it.
std::wstring Trimmed(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t");
    // A text that is empty or all blanks has no first character to keep, and substr would throw if
    // given npos.
    if (first == std::wstring::npos) {
        return {};
    }
    // For " proxy " the first character is at 1 and the last at 5, so 5 - 1 + 1 = 5 characters are
    // kept. Blanks inside the text stay.
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// The decimal port of the field; false when it is not a whole number from 1 to 65535.
bool ReadPort(const std::wstring& text, uint32_t& port) {
    const std::wstring value = Trimmed(text);
    // Five digits at most keep the number under 100000, so the conversion cannot overflow. Signs
    // fail the digit test, which matters because wcstoul would accept "-1".
    if (value.empty() || value.size() > 5 || value.find_first_not_of(L"0123456789") != std::wstring::npos) {
        return false;
    }
    const unsigned long number = std::wcstoul(value.c_str(), nullptr, 10);
    // Catches what the digit test lets through, such as "0" and "70000". The caller's port is
    // written only on success.
    if (number < 1 || number > 65535) {
        return false;
    }
    port = static_cast<uint32_t>(number);
    return true;
}

} // namespace

void PageInternet::FillProxyTypes(int selected) {
    HWND types = Item(IDC_INTERNET_TYPE);
    // Emptying the list also loses the selection, so a caller that wants to keep it must read it
    // first, as OnLocaleChanged does in its argument.
    SendMessageW(types, CB_RESETCONTENT, 0, 0);
    for (UINT type : kProxyTypes) {
        const std::wstring text = locale::GetString(type);
        SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    // A selected value of -1 leaves the list without a choice. CB_SETCURSEL sends no
    // CBN_SELCHANGE, so EnableProxyFields does not run by itself from here.
    SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void PageInternet::OnLocaleChanged() {
    // The type the user picked stays picked, in the new words.
    FillProxyTypes(static_cast<int>(SendMessageW(Item(IDC_INTERNET_TYPE), CB_GETCURSEL, 0, 0)));
}

void PageInternet::OnInit() {
    const int titleIds[] = {IDC_INTERNET_TITLE, IDC_INTERNET_TITLE_PROXY, IDC_INTERNET_TITLE_HOSTS};
    for (size_t i = 0; i < titles_.size(); ++i) {
        static_cast<void>(titles_[i].Attach(Item(titleIds[i])));
    }
    const settings::Settings& settings = settings::GetSettings();

    HWND timeouts = Item(IDC_INTERNET_TIMEOUT);
    for (const wchar_t* timeout : kTimeouts) {
        SendMessageW(timeouts, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(timeout));
    }
    // Only the time-out itself is selected (3 s must not pass for "30"); another one leaves the list without a
    // selection, and so stays as it is unless the user picks one.
    LRESULT found = CB_ERR;
    // The setting is in milliseconds and the list in seconds: 15000 becomes "15", while 2500
    // leaves a remainder of 500 and is not looked up, rather than being shown as 2.
    if (settings.timeout % 1000 == 0) {
        const std::wstring seconds = std::to_wstring(settings.timeout / 1000);
        found = SendMessageW(timeouts, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(seconds.c_str()));
    }
    SendMessageW(timeouts, CB_SETCURSEL, static_cast<WPARAM>(found), 0);

    FillProxyTypes(static_cast<int>(settings.proxyType));

    SetDlgItemTextW(Handle(), IDC_INTERNET_HOST, settings.host.c_str());
    SetDlgItemTextW(Handle(), IDC_INTERNET_PORT, std::to_wstring(settings.port).c_str());
    SetDlgItemTextW(Handle(), IDC_INTERNET_USER, settings.username.c_str());
    SetDlgItemTextW(Handle(), IDC_INTERNET_PASSWORD, settings.password.c_str());
    SetDlgItemTextW(Handle(), IDC_INTERNET_SPELL, settings.spellHost.c_str());
    SetDlgItemTextW(Handle(), IDC_INTERNET_SUGGEST, settings.suggestHost.c_str());
    SetDlgItemTextW(Handle(), IDC_INTERNET_UPDATE, settings.updateHost.c_str());
    // Has to follow FillProxyTypes, since it reads the selection made there.
    EnableProxyFields();
}

// WM_DESTROY reaches a dialog while its child controls still exist, so the password field can
// still be emptied here.
void PageInternet::OnDestroy() {
    for (controls::StaticCtrl& title : titles_) {
        title.Detach();
    }
    // The password field's text is the only other copy of the password in clear.
    SetDlgItemTextW(Handle(), IDC_INTERNET_PASSWORD, L"");
}

void PageInternet::OnCommand(HWND control, UINT code, UINT id) {
    if (id == IDC_INTERNET_TYPE && code == CBN_SELCHANGE) {
        EnableProxyFields();
    }
}

void PageInternet::EnableProxyFields() const {
    // With nothing selected CB_GETCURSEL gives -1, which counts as not manual and leaves the
    // fields disabled.
    const BOOL manual = SendMessageW(Item(IDC_INTERNET_TYPE), CB_GETCURSEL, 0, 0) == kManualProxy ? TRUE : FALSE;
    for (int id : {IDC_INTERNET_HOST, IDC_INTERNET_PORT, IDC_INTERNET_USER, IDC_INTERNET_PASSWORD}) {
        EnableWindow(Item(id), manual);
    }
}

void PageInternet::Refuse(int field, const std::wstring& text) const {
    HWND options = GetParent(Handle());
    MessageBoxW(options, text.c_str(), L"Linguarist", MB_OK | MB_ICONWARNING);
    HWND control = Item(field);
    // Done after the message box has closed, as the box takes the focus while it is open.
    // Selecting the whole text lets the user type straight over it.
    SetFocus(control);
    SendMessageW(control, EM_SETSEL, 0, -1);
}

bool PageInternet::OnValidate() {
    // A proxy port is asked only when it is used: a disabled field shows what was stored.
    uint32_t port = 0;
    if (SendMessageW(Item(IDC_INTERNET_TYPE), CB_GETCURSEL, 0, 0) == kManualProxy &&
        !ReadPort(TextOf(Item(IDC_INTERNET_PORT)), port)) {
        Refuse(IDC_INTERNET_PORT, locale::GetString(IDS_OPTIONS_BAD_PORT));
        return false;
    }
    for (int id : kHostFields) {
        const std::wstring host = Trimmed(TextOf(Item(id)));
        net::HttpHost parsed;
        // An empty host is accepted and stored as empty. Only the verdict of the parse is used;
        // OnApply stores the trimmed text, not the parsed parts.
        if (!host.empty() && !net::ParseHttpHost(host, parsed)) {
            std::wstring text = locale::GetString(IDS_OPTIONS_BAD_HOST);
            // The host is inserted as plain text, not through a format function, so a percent sign
            // typed by the user has no special effect.
            const size_t at = text.find(L"%s");
            if (at != std::wstring::npos) {
                text.replace(at, 2, host);
            }
            Refuse(id, text);
            return false;
        }
    }
    return true;
}

void PageInternet::OnApply() {
    settings::Settings& settings = settings::GetSettings();
    net::ConnectionSettings connection = settings::GetConnectionSettings();
    bool changed = false;

    // Nothing chosen keeps the stored time-out, even one the list does not offer.
    const std::wstring timeout = ui::GetComboCurrentText(Item(IDC_INTERNET_TIMEOUT));
    if (!timeout.empty()) {
        // Back to milliseconds: "30" gives 30000, the unit the stored value is compared in.
        const int value = static_cast<int>(std::wcstol(timeout.c_str(), nullptr, 10)) * 1000;
        if (value != connection.timeout) {
            connection.timeout = value;
            changed = true;
        }
    }

    const int type = static_cast<int>(SendMessageW(Item(IDC_INTERNET_TYPE), CB_GETCURSEL, 0, 0));
    // Without a selection the type is -1, which is no proxy type, so the stored one is kept.
    const net::ProxyType proxyType = type >= 0 ? static_cast<net::ProxyType>(type) : connection.proxyType;
    uint32_t port = connection.port;
    // Validation skips the port unless the proxy is manual, so the field may hold something
    // unusable here. A stored port of 0, for instance, is shown as "0", which ReadPort turns down,
    // and the 0 stays.
    if (!ReadPort(TextOf(Item(IDC_INTERNET_PORT)), port)) {
        port = connection.port;
    }
    const std::wstring host = Trimmed(TextOf(Item(IDC_INTERNET_HOST)));
    // User name and password are taken exactly as typed, because a space may belong to them.
    const std::wstring username = TextOf(Item(IDC_INTERNET_USER));
    const std::wstring password = TextOf(Item(IDC_INTERNET_PASSWORD));
    if (proxyType != connection.proxyType || host != connection.host || port != connection.port ||
        username != connection.username || password != connection.password) {
        connection.proxyType = proxyType;
        connection.host = host;
        connection.port = port;
        connection.username = username;
        connection.password = password;
        changed = true;
    }
    if (changed) {
        settings::SetConnectionSettings(connection);
    }

    // The threads that ask these hosts copy them when they start.
    std::wstring* hosts[] = {&settings.spellHost, &settings.suggestHost, &settings.updateHost};
    for (size_t i = 0; i < std::size(kHostFields); ++i) {
        *hosts[i] = Trimmed(TextOf(Item(kHostFields[i])));
    }

    // Comes after the hosts as well, so a subscriber finds everything stored. A change to the
    // hosts alone does not set the flag and sends no notice.
    if (changed) {
        SendSettingsChanged(windows::kChangeConnection);
    }
}

} // namespace windows
