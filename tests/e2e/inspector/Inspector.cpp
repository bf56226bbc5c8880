// A test helper that answers questions about the running program's windows and
// the clipboard, as JSON on stdout.
//
//   inspector windows [--class NAME] [--pid N] [--all] [--children]
//       Top-level windows. Without --all only visible ones, unless --class is
//       given (a window asked for by class is listed hidden or not). Each has
//       its window and client rectangles in screen coordinates.
//   inspector post    (--class NAME | --hwnd N) --message N [--wparam N] [--lparam N]
//   inspector send    (--class NAME | --hwnd N) --message N [--wparam N] [--lparam N]
//   inspector command (--class NAME | --hwnd N) --id N
//   inspector clipboard
//   inspector focus
//       The window with the keyboard focus in the foreground thread, or null.
//   inspector move --hwnd N --x N --y N
//       Moves a window (as a user dragging its title bar would).
//   inspector fullscreen --seconds N
//       Shows a full-screen popup window with its own device context (a game or
//       a video would look like that), holds the focus in it for N seconds and
//       then says how many key presses reached it.
//   inspector hotkey --id VK --wparam MODIFIERS [--seconds N]
//       Tries to register the hot key (modifiers 1 Alt, 2 Ctrl, 4 Shift, 8 Win)
//       and says whether the system gave it; when it did, holds it N seconds
//       (saying "ready" on standard error) before letting it go.
//   inspector extent (--text LINES | --text-file UTF8FILE)
//       Measures texts as a window of this desktop draws them: each line is
//       FACE<tab>POINTS<tab>WIDTH<tab>TEXT, the font asked for as a dialog asks
//       for its own (the face at the screen's dots per inch), the text on one
//       line when WIDTH is 0, else wrapped at WIDTH pixels. Answers one
//       [width, height] in pixels per line.
//   inspector run PROGRAM [ARGUMENTS...]
//       Starts the program (in the desktop of --desktop), waits for it and exits
//       with its exit code.
//
// `--desktop NAME` before the verb joins the Wine desktop NAME (`explorer
// /desktop=NAME`) first: windows of another desktop cannot be seen or reached.
// Numbers are decimal or 0x-prefixed hexadecimal. Exit codes: 0 success, 1 the
// window was not found or the request failed, 2 bad usage.
#include <windows.h>
#include <commctrl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Each run answers a single request. wmain takes off an optional desktop prefix, joins that
// desktop before any window is looked up, then has ParseOptions fill an Options record and hands
// it to the function for the verb. Those functions check for themselves that the options they need
// were given and return kExitUsage if not, which wmain turns into the usage text. Most answers are
// built whole in a Json object and printed as the last step, so a request that fails leaves
// standard output empty and explains itself on standard error. Starting a program goes round the
// option parser, since those arguments belong to that program.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Text read from another program is capped; a text field holds at most
// 1,024,000 characters.
constexpr LRESULT kMaxText = 1100000;
// A busy program is waited for up to this long; a send never gives up early on
// a thread Wine thinks hung, since a loaded machine makes every thread look so.
constexpr UINT kSendTimeout = 5000;

// Converts in two passes: the first call only measures, the second writes straight into the grown
// tail of the string. The length is passed explicitly, so no terminator is counted and embedded
// nulls are carried through.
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
    // Commas hang on one flag: opening a container clears the need for one, closing it marks the
    // container as a finished value of its parent. For {"a":1,"b":2} only the second Key finds
    // first_ false and writes a comma. Calls must be balanced and each Key followed by exactly one
    // value; nothing checks this.
    void BeginObject() { Separate(), out_ += '{', first_ = true; }
    void EndObject() { out_ += '}', first_ = false; }
    void BeginArray() { Separate(), out_ += '[', first_ = true; }
    void EndArray() { out_ += ']', first_ = false; }

    // The name goes out unescaped, so it must be a plain literal without quotes or backslashes.
    void Key(const char* name) {
        Separate();
        out_ += '"';
        out_ += name;
        out_ += "\":";
        first_ = true; // the value follows without a comma
    }
    // Escapes in UTF-16 first and converts to UTF-8 afterwards. The other way round, a lone
    // surrogate would already have been replaced by the conversion.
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
                    // Six characters and the terminator, so eight places are enough for a 16-bit
                    // unit.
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
    // Written as [left, top, right, bottom]: edges, not a width and height.
    void Rect(const RECT& rect) {
        BeginArray();
        Number(rect.left);
        Number(rect.top);
        Number(rect.right);
        Number(rect.bottom);
        EndArray();
    }

    // Appends the newline to the text itself, so this is meant to be called once, after the
    // outermost container is closed.
    void Print() {
        out_ += '\n';
        fwrite(out_.data(), 1, out_.size(), stdout);
        fflush(stdout);
    }

private:
    // Called before every key and value. It also marks that something has now been written, so
    // whatever follows on the same level gets its comma.
    void Separate() {
        if (!first_) {
            out_ += ',';
        }
        first_ = false;
    }

    std::string out_;
    bool first_ = true;
};

// The has... flags tell an option that was not given from one given as 0, since 0 is a valid
// message, id or coordinate. Options a verb does not use are accepted and ignored.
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
    // Also carries the modifier bits when a hot key is tried.
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // A command identifier for one verb, the virtual key code for the hot key.
    WORD id = 0;
    bool hasId = false;
    // With y, a window position when moving, or the two ends of the selection when setting text.
    int x = 0;
    int y = 0;
    bool hasPoint = false;
    // Zero or less means no hold for the hot key but five seconds for the full-screen window.
    int seconds = 0;
    std::wstring text;
    bool hasText = false;
};

// A text too long for a command line, from a UTF-8 file.
bool ReadUtf8File(const wchar_t* path, std::wstring& text) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    std::string bytes;
    char buffer[65536];
    DWORD read = 0;
    // At the end of the file ReadFile succeeds with zero bytes, hence the second condition.
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        bytes.append(buffer, read);
    }
    CloseHandle(file);
    // Measures first. For an empty file the conversion call fails and gives 0, which is why the
    // return below accepts empty input before looking at the conversion.
    const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    text.assign(static_cast<size_t>(size), L'\0');
    return bytes.empty() ||
           MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size) == size;
}

// Accepts a number only when the whole text is used up, so "12x" and an empty text are refused.
// Null is refused too, which lets ParseOptions pass a missing argument straight in.
bool ParseNumber(const wchar_t* text, long long& value) {
    if (text == nullptr || *text == 0) {
        return false;
    }
    wchar_t* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose: 0x10 is 16, 10 is ten, and a leading zero means octal, so 010
    // is 8.
    value = wcstoll(text, &end, 0);
    if (errno != 0 || end == text || *end != 0) {
        // Values above the signed range (handles, unsigned parameters).
        errno = 0;
        // 0xFFFFFFFFFFFFFFFF overflows the signed parse but fits here, and is stored as -1. The
        // bits are the same, so the later cast to WPARAM or a handle gives the value that was
        // typed.
        const unsigned long long unsignedValue = wcstoull(text, &end, 0);
        // wcstoull accepts a minus sign and wraps round. Without this test -9223372036854775809,
        // just below the signed range, would come back as a large positive number.
        if (errno != 0 || end == text || *end != 0 || text[0] == L'-') {
            return false;
        }
        value = static_cast<long long>(unsignedValue);
    }
    return true;
}

// Options that take a value match only if the value is there and readable; otherwise they drop
// through to the last branch and are reported as bad arguments. When an option is repeated, the
// later value replaces the earlier one.
bool ParseOptions(int argc, wchar_t** argv, Options& options) {
    // Index 1 is the verb, so options begin at 2. Each branch that takes a value steps i once more
    // to pass over it.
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
            // This and the casts below keep only the low bits that fit the field; a number that is
            // too large is not reported.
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
        } else if (arg == L"--x" && ParseNumber(next, number)) {
            options.x = static_cast<int>(number);
            options.hasPoint = true;
            ++i;
        } else if (arg == L"--y" && ParseNumber(next, number)) {
            options.y = static_cast<int>(number);
            ++i;
        } else if (arg == L"--seconds" && ParseNumber(next, number)) {
            options.seconds = static_cast<int>(number);
            ++i;
        } else if (arg == L"--text" && next != nullptr) {
            options.text = next;
            options.hasText = true;
            ++i;
        } else if (arg == L"--text-file" && next != nullptr) {
            if (!ReadUtf8File(next, options.text)) {
                fwprintf(stderr, L"inspector: cannot read %ls\n", next);
                return false;
            }
            options.hasText = true;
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

// Class names are at most 256 characters, so the buffer holds any of them. A window that has gone
// in the meantime gives an empty name.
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
    // One place more than the length, because GetWindowTextW counts the terminator in the size it
    // is given. The title may change between the two calls, so the string is then cut to what was
    // really copied.
    std::wstring title(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, title.data(), length + 1);
    title.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return title;
}

// The text through WM_GETTEXT, which reaches rich edit contents in another process.
std::wstring TextOf(HWND window) {
    // Two round trips to the window, each waiting up to kSendTimeout. No text, a timeout and a
    // vanished window all give an empty string, so a caller cannot tell them apart.
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kSendTimeout, &length) || length == 0) {
        return {};
    }
    if (static_cast<LRESULT>(length) > kMaxText) {
        length = kMaxText;
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    // The system carries the WM_GETTEXT buffer across processes, so a pointer into this process
    // works here. Messages it does not know need the remote memory that ListComboItems uses.
    if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                             kSendTimeout, &got)) {
        return {};
    }
    // The count comes from the other program's window procedure, so it is never taken beyond the
    // size that was asked for.
    text.resize(got <= length ? got : length);
    return text;
}

// EnumChildWindows goes through all descendants, not just direct children, so the array is flat.
// The parent handle in each entry lets the reader rebuild the tree.
void WriteChildren(Json& json, HWND parent) {
    std::vector<HWND> children;
    // Handles are only collected here and examined after the enumeration has ended, because the
    // examination sends messages that may each wait for seconds. A lambda used as a callback
    // cannot capture, so the vector travels in the LPARAM.
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    json.BeginArray();
    for (HWND child : children) {
        // Starts zeroed: a child destroyed since it was collected is still listed, with an empty
        // rectangle.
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
        const std::wstring className = ClassOf(child);
        // The comparison is exact, so subclassed controls registered under other names get no
        // count. Zero stands for no message to ask with.
        const UINT countMessage = className == L"ComboBox" || className == L"ComboBoxEx32" ? CB_GETCOUNT
                                  : className == L"ListBox"                                ? LB_GETCOUNT
                                                                                           : 0;
        DWORD_PTR count = 0;
        // The key is left out if the control does not answer in time, so a missing count is not
        // the same as a count of 0.
        if (countMessage != 0 &&
            SendMessageTimeoutW(child, countMessage, 0, 0, SMTO_NORMAL, kSendTimeout, &count) != 0) {
            json.Key("count");
            json.Number(static_cast<long long>(count));
        }
        // Push buttons and group boxes share this class and so also get a "checked" entry.
        if (className == L"Button") {
            // Check boxes and radio buttons: 0 unchecked, 1 checked, 2 indeterminate.
            DWORD_PTR state = 0;
            if (SendMessageTimeoutW(child, BM_GETCHECK, 0, 0, SMTO_NORMAL, kSendTimeout, &state) != 0) {
                json.Key("checked");
                json.Number(static_cast<long long>(state));
            }
        }
        json.EndObject();
    }
    json.EndArray();
}

// A window must pass every filter that was given. Finding none is not a failure: the answer is an
// empty array and the exit code is success.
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
        // Only a class name or --all brings in hidden windows; a process id alone still lists just
        // the visible ones.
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
        // Title and text may differ. The title is read without asking the window, while the text
        // is the window's own answer to WM_GETTEXT, so a hung window can show a title and an empty
        // text.
        json.Key("text");
        json.String(TextOf(window));
        json.Key("pid");
        json.Number(pid);
        json.Key("rect");
        json.Rect(rect);
        // The client area in screen coordinates, for clicks at points the window draws.
        RECT client{};
        GetClientRect(window, &client);
        // The rectangle is passed as its two corner points. A client area of 300 by 200 whose
        // corner is at (108, 131) on the screen turns from 0,0,300,200 into 108,131,408,331.
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
        json.Key("client");
        json.Rect(client);
        json.Key("visible");
        json.Bool(visible);
        json.Key("enabled");
        json.Bool(IsWindowEnabled(window) != FALSE);
        json.Key("topmost");
        json.Bool((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
        json.Key("owner");
        // 0 when the window has no owner.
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

// A handle wins over a class name when both are given. By class, the first top-level window that
// matches is taken, whatever its title; FindWindowW ignores case, unlike the filter in
// ListWindows. HasTarget has to be checked first.
HWND TargetWindow(const Options& options) {
    if (options.hasWindow) {
        return IsWindow(options.window) ? options.window : nullptr;
    }
    return FindWindowW(options.className.c_str(), nullptr);
}

// Kept apart from the lookup so that naming no window gives the usage exit code, while naming one
// that does not exist gives the failure code.
bool HasTarget(const Options& options) {
    return options.hasWindow || !options.className.empty();
}

// Posting returns once the message is queued and tells nothing of its effect. Sending waits for
// the window procedure and reports the value it returned.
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
        if (!SendMessageTimeoutW(window, options.message, options.wParam, options.lParam, SMTO_NORMAL, kSendTimeout,
                                 &result)) {
            fwprintf(stderr, L"inspector: send failed (%lu)\n", GetLastError());
            // Leaving here drops the half-built object; nothing has been printed yet.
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
    // Works on a copy and hands it to PostOrSend, so the target is looked up and the answer
    // written in one place. Any message or parameters given on the command line are overwritten.
    Options post = options;
    post.message = WM_COMMAND;
    post.hasMessage = true;
    // The low word is the identifier; the zero high word and zero lParam are what a menu choice
    // carries. Identifier 40001 gives 0x00009C41. It is posted, so a command that opens a modal
    // dialog does not hold the helper until the dialog closes.
    post.wParam = MAKEWPARAM(options.id, 0);
    post.lParam = 0;
    return PostOrSend(post, false);
}

// Predefined formats have no registered name to ask the system for, so they are looked up in the
// table first. A format that is neither predefined nor registered gives an empty name.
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

// A null window is written as null, so the caller always gets one complete value.
void WriteWindowBrief(Json& json, HWND window) {
    if (window == nullptr) {
        json.Null();
        return;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    RECT rect{};
    GetWindowRect(window, &rect);
    json.BeginObject();
    json.Key("hwnd");
    json.Number(static_cast<long long>(reinterpret_cast<INT_PTR>(window)));
    json.Key("class");
    json.String(ClassOf(window));
    json.Key("text");
    json.String(TextOf(window));
    json.Key("pid");
    json.Number(pid);
    json.Key("rect");
    json.Rect(rect);
    json.EndObject();
}

int ShowFocus() {
    // The call fails unless cbSize is set. Thread 0 stands for the foreground thread, and that
    // thread may have no focus window, in which case the answer is null.
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    HWND focus = GetGUIThreadInfo(0, &info) ? info.hwndFocus : nullptr;
    Json json;
    WriteWindowBrief(json, focus);
    json.Print();
    return kExitOk;
}

int MoveWindowTo(const Options& options) {
    if (!options.hasWindow || !options.hasPoint) {
        return kExitUsage;
    }
    // The zero width and height are ignored because of SWP_NOSIZE. The other flags keep the
    // stacking order and the active window as they were.
    if (!SetWindowPos(options.window, nullptr, options.x, options.y, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE)) {
        fwprintf(stderr, L"inspector: move failed (%lu)\n", GetLastError());
        return kExitFailed;
    }
    Json json;
    // The rectangle is read back from the window, so it shows where the window really ended up if
    // it adjusted the position.
    WriteWindowBrief(json, options.window);
    json.Print();
    return kExitOk;
}

// Sets a control's text and selects `--x` to `--y` (EM_SETSEL: -1 for the end; none puts the caret at the end), as a
// user's typing and selecting would leave it, without depending on where the keyboard's input goes.
std::vector<std::wstring> SplitOn(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t start = 0;
    // Empty parts are kept, so the number of parts is always one more than the number of
    // separators: "a\n" gives "a" and an empty string.
    for (size_t end = text.find(separator); end != std::wstring::npos; end = text.find(separator, start)) {
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

int MeasureTexts(const Options& options) {
    if (!options.hasText) {
        return kExitUsage;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    Json json;
    json.BeginArray();
    for (const std::wstring& line : SplitOn(options.text, L'\n')) {
        const std::vector<std::wstring> fields = SplitOn(line, L'\t');
        // Lines without exactly four fields are passed over with no entry in the answer, including
        // the empty part after a final newline. Results match input lines by position only when
        // every line is well formed.
        if (fields.size() != 4) {
            continue;
        }
        const int points = _wtoi(fields[1].c_str());
        const int width = _wtoi(fields[2].c_str());
        // A negative height asks for the character height without the internal leading, as dialogs
        // do. 9 points at 96 dots per inch is 9 * 96 / 72 = 12, so -12 is passed.
        HFONT font = CreateFontW(-MulDiv(points, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0,
                                 0, PROOF_QUALITY, FF_DONTCARE, fields[0].c_str());
        HGDIOBJ old = SelectObject(screen, font);
        // When wrapping, the width given here is the limit and DrawTextW works out the height. On
        // a single line the right edge moves to fit the text, so a width of 0 is enough.
        RECT box{0, 0, width, 0};
        // DT_CALCRECT only measures and draws nothing on the screen. DT_NOPREFIX counts an
        // ampersand as a character instead of an underline mark.
        const UINT format = DT_CALCRECT | DT_NOPREFIX | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE);
        DrawTextW(screen, fields[3].c_str(), static_cast<int>(fields[3].size()), &box, format);
        // The font must be out of the device context before it is deleted, and the next line
        // selects its own.
        SelectObject(screen, old);
        DeleteObject(font);
        json.BeginArray();
        json.Number(box.right - box.left);
        json.Number(box.bottom - box.top);
        json.EndArray();
    }
    json.EndArray();
    ReleaseDC(nullptr, screen);
    json.Print();
    return kExitOk;
}

int SetText(const Options& options) {
    if (!options.hasWindow || !options.hasText) {
        return kExitUsage;
    }
    DWORD_PTR result = 0;
    // WM_SETTEXT is carried across processes by the system, so the local pointer is fine. An
    // answer of FALSE means the control refused the text.
    if (!SendMessageTimeoutW(options.window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(options.text.c_str()), SMTO_NORMAL,
                             kSendTimeout, &result) ||
        result == FALSE) {
        fwprintf(stderr, L"inspector: set text failed (%lu)\n", GetLastError());
        return kExitFailed;
    }
    // Without a range the caret goes to the end.
    const WPARAM from = options.hasPoint ? static_cast<WPARAM>(options.x) : options.text.size();
    const LPARAM to = options.hasPoint ? static_cast<LPARAM>(options.y) : static_cast<LPARAM>(options.text.size());
    if (!SendMessageTimeoutW(options.window, EM_SETSEL, from, to, SMTO_NORMAL, kSendTimeout, &result)) {
        fwprintf(stderr, L"inspector: select failed (%lu)\n", GetLastError());
        return kExitFailed;
    }
    Json json;
    // Reads the text back from the control, so the answer shows what it kept, not what was sent.
    WriteWindowBrief(json, options.window);
    json.Print();
    return kExitOk;
}

// The items of an extended combo box in another process, in their order: text and item data.
// CBEM_GETITEMW carries a pointer that is not carried across processes, so the record and its text
// buffer live in the program's memory for the call.
int ListComboItems(const Options& options) {
    if (!options.hasWindow) {
        return kExitUsage;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(options.window, &pid);
    // Exactly the rights the steps below need: allocating and freeing, reading, and writing memory
    // in that process.
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process == nullptr) {
        fwprintf(stderr, L"inspector: cannot open the window's process (%lu)\n", GetLastError());
        return kExitFailed;
    }
    constexpr int kTextLength = 512;
    // One block holds both parts: the record first, its text buffer straight after it. The record
    // has this program's pointer size, so the other process must have the same.
    const SIZE_T size = sizeof(COMBOBOXEXITEMW) + kTextLength * sizeof(wchar_t);
    // An address in the other process. It may be used for arithmetic and passed on, but never
    // dereferenced here.
    auto* remote = static_cast<BYTE*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD_PTR count = 0;
    if (remote == nullptr ||
        !SendMessageTimeoutW(options.window, CB_GETCOUNT, 0, 0, SMTO_NORMAL, kSendTimeout, &count)) {
        fwprintf(stderr, L"inspector: cannot reach the list (%lu)\n", GetLastError());
        if (remote != nullptr) {
            VirtualFreeEx(process, remote, 0, MEM_RELEASE);
        }
        CloseHandle(process);
        return kExitFailed;
    }
    int code = kExitOk;
    Json json;
    json.BeginArray();
    for (DWORD_PTR i = 0; i < count && code == kExitOk; ++i) {
        // Record and buffer are written afresh for each item, because the control writes its
        // answer over them.
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT | CBEIF_LPARAM;
        item.iItem = static_cast<INT_PTR>(i);
        // The address as the other process sees it, just behind the record.
        item.pszText = reinterpret_cast<LPWSTR>(remote + sizeof(item));
        item.cchTextMax = kTextLength;
        wchar_t text[kTextLength] = {};
        DWORD_PTR found = 0;
        // The order matters: put the request in place, have the control fill it, then fetch both
        // parts. Sending the zeroed buffer clears the previous item's text. The first step that
        // fails ends the chain, and the answer is then not printed.
        if (!WriteProcessMemory(process, remote, &item, sizeof(item), nullptr) ||
            !WriteProcessMemory(process, remote + sizeof(item), text, sizeof(text), nullptr) ||
            !SendMessageTimeoutW(options.window, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL,
                                 kSendTimeout, &found) ||
            found == 0 || !ReadProcessMemory(process, remote, &item, sizeof(item), nullptr) ||
            !ReadProcessMemory(process, remote + sizeof(item), text, sizeof(text), nullptr)) {
            fwprintf(stderr, L"inspector: cannot read item %u (%lu)\n", static_cast<unsigned>(i), GetLastError());
            code = kExitFailed;
            break;
        }
        // Ensures an end even if the text fills the whole buffer; up to 511 characters are
        // reported.
        text[kTextLength - 1] = L'\0';
        json.BeginObject();
        json.Key("text");
        json.String(text);
        json.Key("data");
        json.Number(static_cast<long long>(item.lParam));
        json.EndObject();
    }
    json.EndArray();
    // Reached on success and after a failed item alike, since the loop leaves through code and
    // break instead of returning.
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    if (code == kExitOk) {
        json.Print();
    }
    return code;
}

// Global because the window procedure has no other link to ShowFullScreen, which reads it once the
// message loop is over.
int g_keyPresses = 0;

LRESULT CALLBACK FullScreenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Modifier keys alone do not count, so Ctrl+C counts as one press. A key held down counts
    // again for each repeat. Combinations with Alt arrive as WM_SYSKEYDOWN and are not counted.
    if (message == WM_KEYDOWN && wParam != VK_CONTROL && wParam != VK_SHIFT && wParam != VK_MENU) {
        ++g_keyPresses;
    }
    // The only timer is the one that ShowFullScreen starts, so the first tick ends its message
    // loop.
    if (message == WM_TIMER) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A refusal is an answer and not an error: the exit code is success either way, and the caller has
// to read "registered".
int TryHotKey(const Options& options) {
    if (!options.hasId) {
        return kExitUsage;
    }
    // With no window the hot key belongs to this thread, which must also be the one to release it.
    // Modifiers add up: Ctrl and Shift are 2 + 4 = 6.
    const bool registered = RegisterHotKey(nullptr, 1, static_cast<UINT>(options.wParam), options.id) != FALSE;
    wprintf(L"{\"registered\":%ls}\n", registered ? L"true" : L"false");
    // Flushed before the wait, so a caller reading through a pipe has the answer while the key is
    // still held.
    fflush(stdout);
    if (registered) {
        fwprintf(stderr, L"ready\n");
        fflush(stderr);
        Sleep(static_cast<DWORD>(options.seconds > 0 ? options.seconds : 0) * 1000);
        UnregisterHotKey(nullptr, 1);
    }
    return kExitOk;
}

int ShowFullScreen(const Options& options) {
    WNDCLASSW windowClass{};
    // Gives the window a device context of its own, kept for as long as the window lives.
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = FullScreenProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = L"InspectorFullScreen";
    if (RegisterClassW(&windowClass) == 0) {
        return kExitFailed;
    }
    // The system metrics give the size of the primary monitor, so the window covers that one only.
    HWND window = CreateWindowExW(WS_EX_TOPMOST, windowClass.lpszClassName, L"Full screen", WS_POPUP | WS_VISIBLE, 0, 0,
                                  GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return kExitFailed;
    }
    // Key presses are counted only while this window has the focus, so it is brought forward
    // before "ready" is announced.
    SetForegroundWindow(window);
    SetFocus(window);
    // Says it is ready on standard error, which the caller may watch.
    fwprintf(stderr, L"ready\n");
    fflush(stderr);
    // Without a callback the timer arrives as WM_TIMER in FullScreenProc. Started after the
    // announcement, so the caller has the full time.
    SetTimer(window, 1, static_cast<UINT>(options.seconds > 0 ? options.seconds : 5) * 1000, nullptr);
    MSG message;
    // GetMessageW gives 0 for the quit message and -1 for an error; comparing with > 0 ends the
    // loop on both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DestroyWindow(window);
    Json json;
    json.BeginObject();
    json.Key("keyPresses");
    json.Number(g_keyPresses);
    json.EndObject();
    json.Print();
    return kExitOk;
}

int ShowClipboard() {
    // Another program may hold the clipboard for a moment.
    bool opened = false;
    // Up to 100 tries with 10 milliseconds between them, so about a second before giving up.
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
    // Starts from 0, and each format found is the key to the next; 0 comes back at the end. This
    // works only while the clipboard is open.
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
    // The handle stays the property of the clipboard: it is locked and unlocked here but must not
    // be freed.
    HANDLE data = IsClipboardFormatAvailable(CF_UNICODETEXT) ? GetClipboardData(CF_UNICODETEXT) : nullptr;
    const auto* text = data != nullptr ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (text != nullptr) {
        // The search for the terminator stops at the end of the block, in case another program
        // left it out. A block of 12 bytes allows at most 6 characters.
        const size_t capacity = GlobalSize(data) / sizeof(wchar_t);
        json.String(std::wstring(text, wcsnlen(text, capacity)));
        GlobalUnlock(data);
    } else {
        json.Null();
    }
    json.EndObject();
    // Closed before printing, so other programs are not kept waiting by slow output. The text has
    // been copied into the Json object by then.
    CloseClipboard();
    json.Print();
    return kExitOk;
}

bool JoinDesktop(const std::wstring& name) {
    // Must come before this thread creates any window, as SetThreadDesktop fails for a thread that
    // has one. The handle stays open because the thread goes on using the desktop.
    HDESK desktop = OpenDesktopW(name.c_str(), 0, FALSE, GENERIC_ALL);
    if (desktop == nullptr || !SetThreadDesktop(desktop)) {
        fwprintf(stderr, L"inspector: cannot join the desktop %ls (%lu)\n", name.c_str(), GetLastError());
        return false;
    }
    return true;
}

// One argument as the program's command line parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
    // An empty argument must be quoted, or it would vanish from the command line. Others need
    // quotes only for blanks, tabs or quotes.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : argument) {
        // Backslashes are only counted here, because how many to write depends on what follows
        // them.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote each backslash is doubled and one more escapes the quote, so \" becomes
        // \\\". Before any other character they are written as they were.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

// Expects argv to begin with the program itself, which becomes the first word of the command line.
int RunProgram(const std::wstring& desktop, int argc, wchar_t** argv) {
    std::wstring commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i > 0) {
            commandLine += L' ';
        }
        commandLine += Quoted(argv[i]);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring desktopName = desktop;
    if (!desktopName.empty()) {
        // lpDesktop wants a writable string, hence the copy, which must live until the process is
        // created. Left null, the new process gets the desktop of this one.
        startup.lpDesktop = desktopName.data();
    }
    PROCESS_INFORMATION process{};
    // With no application name the program is found from the first word of the command line,
    // including a search of the path. CreateProcessW may write into that buffer, so it cannot be a
    // constant.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        fwprintf(stderr, L"inspector: cannot start %ls (%lu)\n", argv[0], GetLastError());
        return kExitFailed;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    // Stands as the result if the exit code cannot be read.
    DWORD code = kExitFailed;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// Returns the exit code too, so callers can print the text and leave in one statement.
int Usage() {
    fwprintf(stderr, L"usage: inspector windows [--class NAME] [--pid N] [--all] [--children]\n"
                     L"       inspector post|send (--class NAME | --hwnd N) --message N [--wparam N] [--lparam N]\n"
                     L"       inspector command (--class NAME | --hwnd N) --id N\n"
                     L"       inspector settext --hwnd N (--text TEXT | --text-file UTF8FILE) [--x FROM --y TO]\n"
                     L"       inspector items --hwnd N   (the texts and data of an extended combo box)\n"
                     L"       inspector clipboard\n"
                     L"       inspector focus | move --hwnd N --x N --y N | fullscreen --seconds N\n"
                     L"       inspector extent (--text LINES | --text-file UTF8FILE)\n"
                     L"       inspector run PROGRAM [ARGUMENTS...]\n"
                     L"  (--desktop NAME before any verb joins that desktop)\n");
    return kExitUsage;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring desktop;
    // Steps over the prefix so that the rest sees the verb at index 1 again: with "--desktop D
    // windows" argc goes from 4 to 2 and argv[1] is "windows".
    if (argc >= 3 && std::wstring(argv[1]) == L"--desktop") {
        desktop = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 2) {
        return Usage();
    }
    if (!desktop.empty() && !JoinDesktop(desktop)) {
        return kExitFailed;
    }
    const std::wstring verb = argv[1];
    // Handled before ParseOptions, which would reject the other program's arguments. Its result is
    // returned directly, so a program that ends with 2 does not bring up the usage text.
    if (verb == L"run") {
        return argc < 3 ? Usage() : RunProgram(desktop, argc - 2, argv + 2);
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        return Usage();
    }
    // Stays as it is when no verb below matches, so an unknown verb ends in the usage text as
    // well.
    int code = kExitUsage;
    if (verb == L"windows") {
        code = ListWindows(options);
    } else if (verb == L"post") {
        code = PostOrSend(options, false);
    } else if (verb == L"send") {
        code = PostOrSend(options, true);
    } else if (verb == L"command") {
        code = PostCommand(options);
    } else if (verb == L"settext") {
        code = SetText(options);
    } else if (verb == L"items") {
        code = ListComboItems(options);
    } else if (verb == L"clipboard") {
        code = ShowClipboard();
    } else if (verb == L"focus") {
        code = ShowFocus();
    } else if (verb == L"move") {
        code = MoveWindowTo(options);
    } else if (verb == L"fullscreen") {
        code = ShowFullScreen(options);
    } else if (verb == L"extent") {
        code = MeasureTexts(options);
    } else if (verb == L"hotkey") {
        code = TryHotKey(options);
    }
    return code == kExitUsage ? Usage() : code;
}
