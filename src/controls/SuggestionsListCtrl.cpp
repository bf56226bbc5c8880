#include "controls/SuggestionsListCtrl.h"

#include <wininet.h>

#include <memory>
#include <utility>

#include "json/Value.h"
#include "locale/Locale.h"
#include "net/HttpClient.h"
#include "services/SettingsCopy.h"
#include "settings/Settings.h"
#include "ui/Fonts.h"
#include "utils/PostedObject.h"
#include "utils/TextConversion.h"

namespace controls {

namespace {

constexpr int kListId = 1;
// More words than this and the cache starts over.
constexpr size_t kCacheLimit = 20;
constexpr wchar_t kFallbackLanguage[] = L"en";
// A lookup's answer, posted to the popup with a token for the Answer.
constexpr UINT kLookupAnswer = WM_APP + 0x21;

// Encoded as a script's encodeURIComponent does it; empty for text without a UTF-8 form.
std::wstring EncodeWord(const std::wstring& word) {
    std::wstring encoded;
    if (!utils::PercentEncode(word, utils::kUriComponentKeeps, encoded)) {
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
        result = MA_NOACTIVATE;
        handled = true;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            SendMessageW(GetParent(Handle()), controls::UWM_SUGGESTION_CHOSEN, 0, 0);
            handled = true;
        } else if (wParam == VK_ESCAPE) {
            ShowWindow(GetParent(Handle()), SW_HIDE);
            handled = true;
        }
        break;
    case WM_LBUTTONDBLCLK:
        // Posted: the list's own handling selects the entry under the pointer first.
        PostMessageW(GetParent(Handle()), controls::UWM_SUGGESTION_CHOSEN, 0, 0);
        break;
    default:
        break;
    }
}

SuggestionsListCtrl::SuggestionsListCtrl(HWND owner)
    : owner_(owner), busy_(std::make_shared<std::atomic<bool>>(false)) {}

SuggestionsListCtrl::~SuggestionsListCtrl() {
    // A lookup still running ends alone; its answer has nowhere to go.
    Destroy();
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
    if (busy_->load()) {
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
    if (const auto cached = cache_.find(word); cached != cache_.end()) {
        ShowWords(cached->second);
        return;
    }
    Job job;
    job.word = word;
    job.host = settings::GetSettings().suggestHost;
    job.languageCode = locale::GetLocale().LanguageCode();
    if (job.languageCode.empty()) {
        job.languageCode = kFallbackLanguage;
    }
    job.connection = services::GetSettingsCopy().connection;
    busy_->store(true);
    const bool started = lookup_.Start([job, popup = Handle(), busy = busy_] {
        auto answer = std::make_unique<Answer>();
        answer->word = job.word;
        answer->found = RequestSuggestions(job);
        if (!utils::PostOwned(popup, kLookupAnswer, std::move(answer))) {
            busy->store(false);
        }
    });
    if (!started) {
        busy_->store(false);
    }
}

void SuggestionsListCtrl::OnAnswer(WPARAM token) {
    const std::unique_ptr<Answer> answer = utils::TakePosted<Answer>(Handle(), token);
    if (answer == nullptr) {
        return;
    }
    busy_->store(false);
    if (!answer->found || answer->found->empty()) {
        return;
    }
    if (cache_.size() > kCacheLimit) {
        cache_.clear();
    }
    cache_[answer->word] = *answer->found;
    ShowWords(*answer->found);
}

void SuggestionsListCtrl::ShowWords(const std::vector<std::wstring>& words) {
    const HWND list = list_.Handle();
    if (!requested_.load() || words.empty() || list == nullptr) {
        return;
    }
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::wstring& word : words) {
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word.c_str()));
    }
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    SetWindowPos(Handle(), HWND_TOP, position_.x, position_.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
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
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied = SendMessageW(list_.Handle(), LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
    chosen_ = std::move(text);
    SendMessageW(owner_, controls::UWM_SUGGESTION_CHOSEN, 0, 0);
}

void SuggestionsListCtrl::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result, bool& handled) {
    switch (message) {
    case WM_CREATE:
        if (!list_.CreateList(Handle(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_SORT,
                              kListId)) {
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
    case kLookupAnswer:
        OnAnswer(wParam);
        handled = true;
        break;
    default:
        if (message == controls::UWM_SUGGESTION_CHOSEN) {
            CommitSuggestion();
            handled = true;
        }
        break;
    }
}

std::optional<std::vector<std::wstring>> SuggestionsListCtrl::RequestSuggestions(const Job& job) {
    const std::wstring& word = job.word;
    net::HttpClient client;
    client.Configure(job.connection);
    client.SetRequestFlags(INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_COOKIES);
    if (job.host.empty() || !client.Open(job.host)) {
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
        L"Accept-Language: " + job.languageCode +
        L";q=0.8,en-US;q=0.6,en;q=0.4\r\nAccept-Encoding: gzip,deflate\r\nAccept-Charset: utf-8";
    std::wstring reply;
    if (!client.SendRequest(
            L"GET", L"/complete/search?json&client=firefox&ds=d&hl=" + EncodeWord(job.languageCode) + L"&q=" + encoded,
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
