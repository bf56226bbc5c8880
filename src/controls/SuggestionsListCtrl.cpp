/*
 * Fetches word completions over HTTP on a background thread and offers them in a popup list that
 * leaves the focus with the text field. ShowSuggestions, on the user-interface thread, creates the
 * popup on first use, fixes its position and the job, and starts the thread; ThreadMain then looks
 * the word up, first in the cache, and fills and shows the list. Enter or a double click in the
 * list goes to the popup, whose CommitSuggestion sends the text on to the owner. busy_ keeps a
 * second lookup from changing job_ and position_ while the thread reads them.
 */
#include "controls/SuggestionsListCtrl.h"

#include <wininet.h>

#include <utility>

#include "json/Value.h"
#include "locale/Locale.h"
#include "net/HttpClient.h"
#include "script/ScriptHost.h"
#include "services/ServiceSettings.h"
#include "settings/Settings.h"
#include "ui/Fonts.h"
#include "utils/Messages.h"

namespace controls {

namespace {

constexpr int kListId = 1;
// More words than this and the cache starts over.
constexpr size_t kCacheLimit = 20;
constexpr wchar_t kFallbackLanguage[] = L"en";

// Encoded as the engine's encodeURIComponent does it; empty when it cannot run.
std::wstring EncodeWord(const std::wstring& word) {
    std::wstring encoded;
    if (!script::EncodeUriComponent(word, encoded)) {
        return {};
    }
    return encoded;
}

} // namespace

bool ListBox::CreateList(HWND parent, DWORD style, int id) {
    ui::WindowClassInfo windowClass;
    windowClass.name = L"ListBox";
    windowClass.baseClass = L"LISTBOX";
    ui::WindowCreateInfo info;
    info.style = style;
    // The list starts with no size; the popup stretches it over its client area on WM_SIZE.
    info.x = 0;
    info.y = 0;
    info.width = 0;
    info.height = 0;
    info.parent = parent;
    // For a child window the menu parameter carries the control's identifier.
    info.menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id));
    return ui::WindowImpl::Create(windowClass, info);
}

void ListBoxSuggestions::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_MOUSEACTIVATE:
        // The click still reaches the list, but neither it nor the popup is activated, so the
        // caret stays in the text field.
        result = MA_NOACTIVATE;
        handled = true;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            SendMessageW(GetParent(Handle()), utils::UWM_SUGGESTION_CHOSEN, 0, 0);
            handled = true;
        } else if (wParam == VK_ESCAPE) {
            ShowWindow(GetParent(Handle()), SW_HIDE);
            handled = true;
        }
        break;
    case WM_LBUTTONDBLCLK:
        // Posted: the list's own handling selects the entry under the pointer first.
        PostMessageW(GetParent(Handle()), utils::UWM_SUGGESTION_CHOSEN, 0, 0);
        break;
    default:
        break;
    }
}

SuggestionsListCtrl::~SuggestionsListCtrl() {
    // Destroying the popup already waits for a lookup through WM_DESTROY. The second wait covers a
    // lookup still held when there was no window to destroy, ahead of the destruction of job_,
    // cache_ and list_, which the thread uses.
    Destroy();
    WaitForLookup();
}

void SuggestionsListCtrl::WaitForLookup() {
    if (!HasHandle()) {
        return;
    }
    // The client gives up an exchange after twice the time-out; a little more
    // covers the encoding and the parsing. The lookup may be sending to the
    // list meanwhile, so those messages are served while waiting.
    const int timeout = job_.connection.timeout > 0 ? job_.connection.timeout : 10000;
    // A time-out of 0 counts as 10000, which gives a deadline 22000 ms from now. The deadline is
    // fixed once, so serving messages cannot prolong the wait.
    const ULONGLONG deadline = GetTickCount64() + 2ULL * timeout + 2000;
    const HANDLE thread = common::Thread::Handle();
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) {
            break;
        }
        const DWORD waited =
            MsgWaitForMultipleObjects(1, &thread, FALSE, static_cast<DWORD>(deadline - now), QS_SENDMESSAGE);
        // WAIT_OBJECT_0 + 1 means that a sent message is pending. The thread's end, a time-out and
        // a failure all leave the loop.
        if (waited != WAIT_OBJECT_0 + 1) {
            break;
        }
        MSG message;
        // Peeking delivers the pending sent messages as a side effect, and PM_NOREMOVE leaves the
        // queue as it is. Without this, ThreadMain would block in SendMessageW while this thread
        // waits for it.
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    Join(0);
}

bool SuggestionsListCtrl::CreatePopup() {
    ui::WindowClassInfo windowClass;
    windowClass.name = L"SuggestionsListCtrl";
    windowClass.cursor = LoadCursorW(nullptr, IDC_ARROW);
    ui::WindowCreateInfo info;
    // WS_VISIBLE is left out: the popup stays hidden until ThreadMain has filled the list.
    info.style = WS_POPUP | WS_THICKFRAME;
    info.exStyle = WS_EX_NOACTIVATE | WS_EX_WINDOWEDGE;
    // 150 by 150 at 96 dots per inch, scaled so that a larger display scale shows as many entries.
    const int dpi = ui::ScreenDpi();
    info.x = 100;
    info.y = 100;
    info.width = MulDiv(150, dpi, USER_DEFAULT_SCREEN_DPI);
    info.height = MulDiv(150, dpi, USER_DEFAULT_SCREEN_DPI);
    info.parent = owner_;
    return Create(windowClass, info);
}

void SuggestionsListCtrl::ShowSuggestions(POINT point, const std::wstring& word) {
    // This test comes before position_ and job_ are touched, because a running lookup reads both.
    if (busy_.load()) {
        return;
    }
    if (!Exists() && !CreatePopup()) {
        return;
    }
    requested_.store(true);
    RECT window{};
    GetWindowRect(Handle(), &window);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        // With x at 1800, a width of 225 and a work area ending at 1920, x becomes 1695. The left
        // and top edges are checked last, so a popup larger than the work area keeps its top-left
        // corner in view.
        if (point.x + width > work.right) {
            point.x = work.right - width;
        }
        if (point.y + height > work.bottom) {
            point.y = work.bottom - height;
        }
        if (point.x < work.left) {
            point.x = work.left;
        }
        if (point.y < work.top) {
            point.y = work.top;
        }
    }
    position_ = point;
    if (word.empty()) {
        return;
    }
    // The previous lookup is joined before its job is overwritten and the same thread object is
    // started again.
    Join(0);
    job_.word = word;
    job_.host = settings::GetSettings().suggestHost;
    job_.languageCode = locale::GetLocale().LanguageCode();
    if (job_.languageCode.empty()) {
        job_.languageCode = kFallbackLanguage;
    }
    job_.connection = services::GetServiceSettings().connection;
    busy_.store(true);
    if (!Start()) {
        // No lookup began, so the flag is lowered here; left set, it would make each later request
        // return at the top.
        busy_.store(false);
    }
}

void SuggestionsListCtrl::OnThreadExit() {
    busy_.store(false);
}

void SuggestionsListCtrl::CommitSuggestion() {
    if (!Exists() || !IsWindowVisible(Handle()) || !list_.Exists()) {
        return;
    }
    const LRESULT index = SendMessageW(list_.Handle(), LB_GETCURSEL, 0, 0);
    if (index == LB_ERR) {
        return;
    }
    const LRESULT length = SendMessageW(list_.Handle(), LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) {
        return;
    }
    // LB_GETTEXTLEN does not count the terminating null that LB_GETTEXT writes, hence the extra
    // character.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(list_.Handle(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
    // The pointer refers to a local string and is valid only during this call, so the owner has to
    // copy the text if it keeps it.
    SendMessageW(owner_, utils::UWM_SUGGESTION_CHOSEN, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void SuggestionsListCtrl::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_CREATE:
        // LBS_SORT puts the entries in alphabetical order, whatever order the service gave them
        // in.
        if (!list_.CreateList(Handle(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_SORT,
                              kListId)) {
            // Returning -1 makes the window's creation fail, so no popup is left without its list.
            result = -1;
            handled = true;
            break;
        }
        SendMessageW(list_.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(ui::DialogFont()), FALSE);
        break;
    case WM_SIZE:
        MoveWindow(list_.Handle(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        break;
    case WM_MOUSEACTIVATE:
        result = MA_NOACTIVATE;
        handled = true;
        break;
    case WM_DESTROY:
        // The child list still exists at this point, so messages the lookup is sending to it can
        // be completed.
        WaitForLookup();
        break;
    default:
        if (message == utils::UWM_SUGGESTION_CHOSEN) {
            CommitSuggestion();
            handled = true;
        }
        break;
    }
}

void SuggestionsListCtrl::ThreadMain() {
    const std::optional<std::vector<std::wstring>> found = LookupSuggestions(job_.word);
    // The flag is read after the lookup, which may have taken seconds: the owner may have hidden
    // the popup meanwhile.
    if (!requested_.load() || !found || found->empty()) {
        return;
    }
    const HWND popup = Handle();
    const HWND list = list_.Handle();
    if (popup == nullptr || list == nullptr) {
        return;
    }
    // Redrawing is off while the list is refilled, to avoid a repaint per entry. Each of these
    // calls runs on the user-interface thread and blocks this one until it is done.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& suggestion : *found) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(suggestion.c_str()));
    }
    // The first entry is selected so that Enter has something to commit at once.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    SetWindowPos(popup, HWND_TOP, position_.x, position_.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

std::optional<std::vector<std::wstring>> SuggestionsListCtrl::LookupSuggestions(const std::wstring& word) {
    if (const auto cached = cache_.find(word); cached != cache_.end()) {
        return cached->second;
    }
    // The test precedes the insertion, so the cache can reach 21 words; the next word not found in
    // it empties it and starts again from one. There is no lock, as one lookup runs at a time.
    if (cache_.size() > kCacheLimit) {
        cache_.clear();
    }
    std::optional<std::vector<std::wstring>> found = RequestSuggestions(word);
    if (!found || found->empty()) {
        return std::nullopt;
    }
    cache_[word] = *found;
    return found;
}

// Tries the narrower query first and repeats it without the language and ds arguments only when a
// good reply held no suggestions. A failed exchange ends the lookup without a second try.
std::optional<std::vector<std::wstring>> SuggestionsListCtrl::RequestSuggestions(const std::wstring& word) const {
    net::HttpClient client;
    client.Configure(job_.connection);
    client.SetRequestFlags(INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES);
    if (job_.host.empty() || !client.Open(job_.host)) {
        return std::nullopt;
    }
    // The word goes into the query of both requests encoded, so that it
    // cannot add arguments or change the path.
    const std::wstring encoded = EncodeWord(word);
    if (encoded.empty()) {
        return std::nullopt;
    }
    // The second request names no language; the header does for both.
    const std::wstring headers =
        L"Accept-Language: " + job_.languageCode +
        L";q=0.8,en-US;q=0.6,en;q=0.4\r\nAccept-Encoding: gzip,deflate\r\nAccept-Charset: utf-8";
    std::wstring reply;
    if (!client.SendRequest(
            L"GET", L"/complete/search?json&client=firefox&ds=d&hl=" + EncodeWord(job_.languageCode) + L"&q=" + encoded,
            headers.c_str(), nullptr, 0) ||
        client.ReadReply(reply) != net::ReplyResult::Ok) {
        return std::nullopt;
    }
    std::vector<std::wstring> found = ParseSuggestions(reply);
    if (!found.empty()) {
        return found;
    }
    if (!client.SendRequest(L"GET", L"/complete/search?json&client=firefox&q=" + encoded, headers.c_str(), nullptr,
                            0) ||
        client.ReadReply(reply) != net::ReplyResult::Ok) {
        return std::nullopt;
    }
    return ParseSuggestions(reply);
}

std::vector<std::wstring> SuggestionsListCtrl::ParseSuggestions(const std::wstring& reply) {
    std::vector<std::wstring> found;
    const std::unique_ptr<json::Array> root = json::ParseArray(reply);
    // For ["hel",["hello","help"]] the second element yields hello and help; a root with one
    // element yields an empty result. The strings are copied out because root owns the parsed
    // values and goes away on return.
    const json::Array* words = root != nullptr && root->Count() >= 2 ? root->AtArray(1) : nullptr;
    if (words == nullptr) {
        return found;
    }
    for (size_t i = 0; i < words->Count(); ++i) {
        if (const json::String* word = words->AtString(i)) {
            found.push_back(word->Get());
        }
    }
    return found;
}

} // namespace controls
