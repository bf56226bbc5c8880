// A test helper that answers questions about the running program's windows and
// the clipboard, as JSON on stdout.
//
//   inspector windows [--class NAME] [--pid N] [--all] [--children]
//       Top-level windows. Without --all only visible ones, unless --class is
//       given (a window asked for by class is listed hidden or not).
//   inspector post    (--class NAME | --hwnd N) --message N [--wparam N] [--lparam N]
//   inspector send    (--class NAME | --hwnd N) --message N [--wparam N] [--lparam N]
//   inspector command (--class NAME | --hwnd N) --id N
//   inspector clipboard
//
// Numbers are decimal or 0x-prefixed hexadecimal. Exit codes: 0 success, 1 the
// window was not found or the request failed, 2 bad usage.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Text read from another program is capped; a text field holds at most
// 1,024,000 characters.
constexpr LRESULT kMaxText = 1100000;
constexpr UINT kSendTimeout = 5000;

void AppendUtf8(std::string& out, const std::wstring& text) {
    if (text.empty()) {
        return;
    }
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return;
    }
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[start], size, nullptr, nullptr);
}

// Builds compact JSON text.
class Json {
public:
    void BeginObject() { Separate(), out_ += '{', first_ = true; }
    void EndObject() { out_ += '}', first_ = false; }
    void BeginArray() { Separate(), out_ += '[', first_ = true; }
    void EndArray() { out_ += ']', first_ = false; }

    void Key(const char* name) {
        Separate();
        out_ += '"';
        out_ += name;
        out_ += "\":";
        first_ = true; // the value follows without a comma
    }
    void String(const std::wstring& text) {
        Separate();
        std::wstring escaped;
        escaped.reserve(text.size() + 2);
        for (wchar_t c : text) {
            switch (c) {
            case L'"':
                escaped += L"\\\"";
                break;
            case L'\\':
                escaped += L"\\\\";
                break;
            case L'\n':
                escaped += L"\\n";
                break;
            case L'\r':
                escaped += L"\\r";
                break;
            case L'\t':
                escaped += L"\\t";
                break;
            default:
                if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
                    // Surrogates are escaped one by one, so a lone one survives.
                    wchar_t buffer[8];
                    swprintf(buffer, 8, L"\\u%04x", static_cast<unsigned>(c));
                    escaped += buffer;
                } else {
                    escaped += c;
                }
            }
        }
        out_ += '"';
        AppendUtf8(out_, escaped);
        out_ += '"';
    }
    void Number(long long value) {
        Separate();
        out_ += std::to_string(value);
    }
    void Bool(bool value) {
        Separate();
        out_ += value ? "true" : "false";
    }
    void Null() {
        Separate();
        out_ += "null";
    }
    void Rect(const RECT& rect) {
        BeginArray();
        Number(rect.left);
        Number(rect.top);
        Number(rect.right);
        Number(rect.bottom);
        EndArray();
    }

    void Print() {
        out_ += '\n';
        fwrite(out_.data(), 1, out_.size(), stdout);
        fflush(stdout);
    }

private:
    void Separate() {
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
    }

    std::string out_;
    bool first_ = true;
};

struct Options {
    std::wstring className;
    HWND window = nullptr;
    bool hasWindow = false;
    DWORD pid = 0;
    bool hasPid = false;
    bool all = false;
    bool children = false;
    UINT message = 0;
    bool hasMessage = false;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    WORD id = 0;
    bool hasId = false;
};

bool ParseNumber(const wchar_t* text, long long& value) {
    if (text == nullptr || *text == 0) {
        return false;
    }
    wchar_t* end = nullptr;
    errno = 0;
    value = wcstoll(text, &end, 0);
    if (errno != 0 || end == text || *end != 0) {
        // Values above the signed range (handles, unsigned parameters).
        errno = 0;
        const unsigned long long unsignedValue = wcstoull(text, &end, 0);
        if (errno != 0 || end == text || *end != 0 || text[0] == L'-') {
            return false;
        }
        value = static_cast<long long>(unsignedValue);
    }
    return true;
}

bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    for (int i = 2; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const wchar_t* next = i + 1 < argc ? argv[i + 1] : nullptr;
        long long number = 0;
        if (arg == L"--all") {
            options.all = true;
        } else if (arg == L"--children") {
            options.children = true;
        } else if (arg == L"--class" && next != nullptr) {
            options.className = next;
            ++i;
        } else if (arg == L"--hwnd" && ParseNumber(next, number)) {
            options.window = reinterpret_cast<HWND>(static_cast<INT_PTR>(number));
            options.hasWindow = true;
            ++i;
        } else if (arg == L"--pid" && ParseNumber(next, number)) {
            options.pid = static_cast<DWORD>(number);
            options.hasPid = true;
            ++i;
        } else if (arg == L"--message" && ParseNumber(next, number)) {
            options.message = static_cast<UINT>(number);
            options.hasMessage = true;
            ++i;
        } else if (arg == L"--wparam" && ParseNumber(next, number)) {
            options.wParam = static_cast<WPARAM>(number);
            ++i;
        } else if (arg == L"--lparam" && ParseNumber(next, number)) {
            options.lParam = static_cast<LPARAM>(number);
            ++i;
        } else if (arg == L"--id" && ParseNumber(next, number)) {
            options.id = static_cast<WORD>(number);
            options.hasId = true;
            ++i;
        } else {
            fwprintf(stderr, L"inspector: bad argument %ls\n", arg.c_str());
            return false;
        }
    }
    return true;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[260] = {};
    const int length = GetClassNameW(window, name, 260);
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

std::wstring TitleOf(HWND window) {
    // Does not send a message, so a hung window cannot block it.
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        return {};
    }
    std::wstring title(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, title.data(), length + 1);
    title.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return title;
}

// The text through WM_GETTEXT, which reaches rich edit contents in another process.
std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kSendTimeout, &length) || length == 0) {
        return {};
    }
    if (static_cast<LRESULT>(length) > kMaxText) {
        length = kMaxText;
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             kSendTimeout, &got)) {
        return {};
    }
    text.resize(got <= length ? got : length);
    return text;
}

void WriteChildren(Json& json, HWND parent) {
    std::vector<HWND> children;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    json.BeginArray();
    for (HWND child : children) {
        RECT rect{};
        GetWindowRect(child, &rect);
        json.BeginObject();
        json.Key("hwnd");
        json.Number(static_cast<long long>(reinterpret_cast<INT_PTR>(child)));
        json.Key("parent");
        json.Number(static_cast<long long>(reinterpret_cast<INT_PTR>(GetParent(child))));
        json.Key("class");
        json.String(ClassOf(child));
        json.Key("id");
        json.Number(GetDlgCtrlID(child));
        json.Key("text");
        json.String(TextOf(child));
        json.Key("rect");
        json.Rect(rect);
        json.Key("visible");
        json.Bool(IsWindowVisible(child) != FALSE);
        json.Key("enabled");
        json.Bool(IsWindowEnabled(child) != FALSE);
        json.EndObject();
    }
    json.EndArray();
}

int ListWindows(const Options& options) {
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&windows));

    Json json;
    json.BeginArray();
    for (HWND window : windows) {
        const std::wstring className = ClassOf(window);
        if (!options.className.empty() && className != options.className) {
            continue;
        }
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        if (options.hasPid && pid != options.pid) {
            continue;
        }
        const bool visible = IsWindowVisible(window) != FALSE;
        if (!visible && !options.all && options.className.empty()) {
            continue;
        }
        RECT rect{};
        GetWindowRect(window, &rect);
        json.BeginObject();
        json.Key("hwnd");
        json.Number(static_cast<long long>(reinterpret_cast<INT_PTR>(window)));
        json.Key("class");
        json.String(className);
        json.Key("title");
        json.String(TitleOf(window));
        json.Key("text");
        json.String(TextOf(window));
        json.Key("pid");
        json.Number(pid);
        json.Key("rect");
        json.Rect(rect);
        json.Key("visible");
        json.Bool(visible);
        json.Key("enabled");
        json.Bool(IsWindowEnabled(window) != FALSE);
        json.Key("topmost");
        json.Bool((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
        json.Key("owner");
        json.Number(static_cast<long long>(reinterpret_cast<INT_PTR>(GetWindow(window, GW_OWNER))));
        if (options.children) {
            json.Key("children");
            WriteChildren(json, window);
        }
        json.EndObject();
    }
    json.EndArray();
    json.Print();
    return kExitOk;
}

HWND TargetWindow(const Options& options) {
    if (options.hasWindow) {
        return IsWindow(options.window) ? options.window : nullptr;
    }
    return FindWindowW(options.className.c_str(), nullptr);
}

bool HasTarget(const Options& options) {
    return options.hasWindow || !options.className.empty();
}

int PostOrSend(const Options& options, bool send) {
    if (!HasTarget(options) || !options.hasMessage) {
        return kExitUsage;
    }
    HWND window = TargetWindow(options);
    if (window == nullptr) {
        fwprintf(stderr, L"inspector: window not found\n");
        return kExitFailed;
    }
    Json json;
    json.BeginObject();
    if (send) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(window, options.message, options.wParam, options.lParam, SMTO_ABORTIFHUNG,
                                 kSendTimeout, &result)) {
            fwprintf(stderr, L"inspector: send failed (%lu)\n", GetLastError());
            return kExitFailed;
        }
        json.Key("result");
        json.Number(static_cast<long long>(result));
    } else {
        if (!PostMessageW(window, options.message, options.wParam, options.lParam)) {
            fwprintf(stderr, L"inspector: post failed (%lu)\n", GetLastError());
            return kExitFailed;
        }
        json.Key("posted");
        json.Bool(true);
    }
    json.EndObject();
    json.Print();
    return kExitOk;
}

int PostCommand(const Options& options) {
    if (!HasTarget(options) || !options.hasId) {
        return kExitUsage;
    }
    Options post = options;
    post.message = WM_COMMAND;
    post.hasMessage = true;
    post.wParam = MAKEWPARAM(options.id, 0);
    post.lParam = 0;
    return PostOrSend(post, false);
}

std::wstring FormatName(UINT format) {
    static const struct {
        UINT id;
        const wchar_t* name;
    } kStandard[] = {
        {CF_TEXT, L"CF_TEXT"},
        {CF_BITMAP, L"CF_BITMAP"},
        {CF_METAFILEPICT, L"CF_METAFILEPICT"},
        {CF_SYLK, L"CF_SYLK"},
        {CF_DIF, L"CF_DIF"},
        {CF_TIFF, L"CF_TIFF"},
        {CF_OEMTEXT, L"CF_OEMTEXT"},
        {CF_DIB, L"CF_DIB"},
        {CF_PALETTE, L"CF_PALETTE"},
        {CF_PENDATA, L"CF_PENDATA"},
        {CF_RIFF, L"CF_RIFF"},
        {CF_WAVE, L"CF_WAVE"},
        {CF_UNICODETEXT, L"CF_UNICODETEXT"},
        {CF_ENHMETAFILE, L"CF_ENHMETAFILE"},
        {CF_HDROP, L"CF_HDROP"},
        {CF_LOCALE, L"CF_LOCALE"},
        {CF_DIBV5, L"CF_DIBV5"},
    };
    for (const auto& standard : kStandard) {
        if (standard.id == format) {
            return standard.name;
        }
    }
    wchar_t name[256] = {};
    const int length = GetClipboardFormatNameW(format, name, 256);
    return std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0);
}

int ShowClipboard() {
    // Another program may hold the clipboard for a moment.
    bool opened = false;
    for (int attempt = 0; attempt < 100 && !opened; ++attempt) {
        opened = OpenClipboard(nullptr) != FALSE;
        if (!opened) {
            Sleep(10);
        }
    }
    if (!opened) {
        fwprintf(stderr, L"inspector: the clipboard cannot be opened\n");
        return kExitFailed;
    }
    Json json;
    json.BeginObject();
    json.Key("formats");
    json.BeginArray();
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        json.BeginObject();
        json.Key("id");
        json.Number(format);
        json.Key("name");
        json.String(FormatName(format));
        json.EndObject();
    }
    json.EndArray();
    json.Key("text");
    HANDLE data = IsClipboardFormatAvailable(CF_UNICODETEXT) ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    const auto* text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (text != nullptr) {
        const size_t capacity = GlobalSize(data) / sizeof(wchar_t);
        json.String(std::wstring(text, wcsnlen(text, capacity)));
        GlobalUnlock(data);
    } else {
        json.Null();
    }
    json.EndObject();
    CloseClipboard();
    json.Print();
    return kExitOk;
}

int Usage() {
    fwprintf(stderr, L"usage: inspector windows [--class NAME] [--pid N] [--all] [--children]\n"
                     L"       inspector post|send (--class NAME | --hwnd N) --message N [--wparam N] [--lparam N]\n"
                     L"       inspector command (--class NAME | --hwnd N) --id N\n"
                     L"       inspector clipboard\n");
    return kExitUsage;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::wstring verb = argv[1];
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return Usage();
    }
    int code = kExitUsage;
    if (verb == L"windows") {
        code = ListWindows(options);
    } else if (verb == L"post") {
        code = PostOrSend(options, false);
    } else if (verb == L"send") {
        code = PostOrSend(options, true);
    } else if (verb == L"command") {
        code = PostCommand(options);
    } else if (verb == L"clipboard") {
        code = ShowClipboard();
    }
    return code == kExitUsage ? Usage() : code;
}
