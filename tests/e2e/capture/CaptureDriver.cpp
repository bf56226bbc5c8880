// A test helper that drives the program's selection capture and replacement
// against another program, standing in for the worker's tasks, and reports on
// the clipboard and the keyboard focus. Prints one JSON object on stdout.
//
//   capture-driver [--desktop NAME] capture
//       Captures the selection of the focused window, which is also the owner.
//   capture-driver [--desktop NAME] replace --text TEXT
//       Pastes TEXT over the selection; a hidden window of the helper stands in
//       for the application window as owner.
//       Both report the result, the time taken and, as "focus" and "clipboard",
//       what focus and dump report right after.
//   capture-driver [--desktop NAME] fill [--text TEXT] [--bytes NAME HEX]... [--file NAME PATH]...
//       Replaces the clipboard with TEXT as Unicode text and a registered
//       format NAME holding the bytes HEX, for each --bytes, or the bytes of
//       the file PATH, for each --file; a NAME of the form #N is the standard
//       format N (#8 is CF_DIB).
//   capture-driver [--desktop NAME] dump
//       Every clipboard format with its bytes in hexadecimal.
//   capture-driver [--desktop NAME] focus
//       The window with the keyboard focus: handle, class, process and text.
//   capture-driver [--desktop NAME] screen --out FILE
//       Takes the whole virtual screen as the program does and writes it to
//       FILE as a binary PPM (the program itself writes nothing of the
//       screen); reports the screen rectangle it covers.
//   capture-driver [--desktop NAME] show --text TEXT [--at X Y]
//       Shows TEXT in 28-pixel Tahoma, black on white, in a window of class
//       CaptureDriverText at X, Y (screen pixels; 40, 400 by default), without
//       taking the focus, until the process is ended.
//
// --desktop joins the Wine desktop NAME (`explorer /desktop=NAME`) before any
// window exists, so that the helper sees its windows and sends keys there.
// Exit codes: 0 success, 1 the request failed, 2 bad usage.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureSelection.h"
#include "capture/ReplaceSelection.h"
#include "capture/ScreenImage.h"
#include "json/Value.h"
#include "utils/TextConversion.h"
#include "utils/WindowHelpers.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr UINT kSendTimeout = 5000;
constexpr size_t kMaxText = 65536;

struct Arguments {
    std::wstring verb;
    std::wstring desktop;
    std::wstring text;
    bool hasText = false;
    std::wstring out;
    POINT at{40, 400};
    std::vector<std::pair<std::wstring, std::string>> blocks; // registered name, bytes
};

int Usage() {
    fwprintf(stderr,
             L"usage: capture-driver [--desktop NAME] capture | replace --text TEXT | "
             L"fill [--text TEXT] [--bytes NAME HEX]... [--file NAME PATH]... | dump | focus | screen --out FILE | "
             L"show --text TEXT [--at X Y]\n");
    return kExitUsage;
}

bool ParseHex(const std::wstring& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
        wchar_t* end = nullptr;
        const std::wstring pair = hex.substr(i, 2);
        const unsigned long value = wcstoul(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2) {
            return false;
        }
        bytes.push_back(static_cast<char>(value));
    }
    return true;
}

std::wstring Hex(const void* data, size_t size) {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring hex;
    hex.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<const unsigned char*>(data)[i];
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

bool ReadFileBytes(const wchar_t* path, std::string& bytes) {
    FILE* file = _wfopen(path, L"rb");
    if (file == nullptr) {
        return false;
    }
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof(buffer), file)) > 0) {
        bytes.append(buffer, got);
    }
    fclose(file);
    return !bytes.empty();
}

bool ParseArguments(int argc, wchar_t** argv, Arguments& arguments) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        const int left = argc - i - 1;
        if (arg == L"--desktop" && left >= 1) {
            arguments.desktop = argv[++i];
        } else if (arg == L"--text" && left >= 1) {
            arguments.text = argv[++i];
            arguments.hasText = true;
        } else if (arg == L"--at" && left >= 2) {
            arguments.at.x = _wtoi(argv[++i]);
            arguments.at.y = _wtoi(argv[++i]);
        } else if (arg == L"--out" && left >= 1) {
            arguments.out = argv[++i];
        } else if ((arg == L"--bytes" || arg == L"--file") && left >= 2) {
            std::string bytes;
            const std::wstring name = argv[++i];
            const wchar_t* value = argv[++i];
            // A block too long for a command line comes from a file.
            const bool read = arg == L"--file" ? ReadFileBytes(value, bytes) : ParseHex(value, bytes);
            if (!read || name.empty()) {
                return false;
            }
            arguments.blocks.emplace_back(name, bytes);
        } else if (arguments.verb.empty() && arg.rfind(L"--", 0) != 0) {
            arguments.verb = arg;
        } else {
            return false;
        }
    }
    return !arguments.verb.empty();
}

void Print(const json::Object& result) {
    std::string bytes;
    if (utils::WideToCodePage(json::ToText(result), CP_UTF8, bytes)) {
        bytes += '\n';
        fwrite(bytes.data(), 1, bytes.size(), stdout);
        fflush(stdout);
    }
}

// A hidden window of this helper, as owner of the clipboard.
HWND CreateOwner() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Linguarist_CaptureDriver";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, wc.hInstance, nullptr);
}

std::wstring ClassOf(HWND window) {
    std::wstring name;
    return utils::WindowClassName(window, name) ? name : std::wstring();
}

// The text through one WM_GETTEXT, which reaches an edit control of another
// process; notepad's text in the tests is short.
std::wstring TextOf(HWND window) {
    std::wstring text(kMaxText + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                             kSendTimeout, &got)) {
        return {};
    }
    text.resize(got < kMaxText ? got : kMaxText);
    return text;
}

bool OpenClipboardPatiently(HWND owner) {
    // Another program may hold the clipboard for a moment; one that holds it
    // for seconds is a fault worth a failure.
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (OpenClipboard(owner)) {
            return true;
        }
        Sleep(10);
    }
    fwprintf(stderr, L"capture-driver: the clipboard cannot be opened\n");
    return false;
}

bool PutBlock(UINT format, const void* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    if (block == nullptr) {
        return false;
    }
    memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    if (SetClipboardData(format, block) == nullptr) {
        GlobalFree(block);
        return false;
    }
    return true;
}

int Fill(const Arguments& arguments) {
    HWND owner = CreateOwner();
    if (!OpenClipboardPatiently(owner)) {
        return kExitFailed;
    }
    EmptyClipboard();
    bool stored = true;
    if (arguments.hasText) {
        stored = PutBlock(CF_UNICODETEXT, arguments.text.c_str(), (arguments.text.size() + 1) * sizeof(wchar_t));
    }
    for (const auto& [name, bytes] : arguments.blocks) {
        const UINT format =
            name[0] == L'#' ? static_cast<UINT>(_wtoi(name.c_str() + 1)) : RegisterClipboardFormatW(name.c_str());
        stored = stored && format != 0 && PutBlock(format, bytes.data(), bytes.size());
    }
    CloseClipboard();
    DestroyWindow(owner);
    json::Object out;
    out.SetBoolean(L"result", stored);
    Print(out);
    return stored ? kExitOk : kExitFailed;
}

// Every format on the clipboard with its bytes; null bytes for the formats
// whose data is not a global block.
std::unique_ptr<json::Array> ClipboardFormats() {
    if (!OpenClipboardPatiently(nullptr)) {
        return nullptr;
    }
    auto formats = std::make_unique<json::Array>();
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        auto item = std::make_unique<json::Object>();
        item->SetInteger(L"id", format);
        wchar_t name[256] = {};
        const int length = GetClipboardFormatNameW(format, name, 256);
        item->SetString(L"name", std::wstring(name, length > 0 ? static_cast<size_t>(length) : 0));
        const bool global =
            !capture::IsExcludedClipboardFormat(format) && format != CF_ENHMETAFILE && format != CF_DSPENHMETAFILE;
        HANDLE data = global ? GetClipboardData(format) : nullptr;
        const void* bytes = data != nullptr ? GlobalLock(data) : nullptr;
        if (bytes != nullptr) {
            item->SetString(L"bytes", Hex(bytes, GlobalSize(data)));
            GlobalUnlock(data);
        } else {
            item->Set(L"bytes", std::make_unique<json::Null>());
        }
        formats->Push(std::move(item));
    }
    CloseClipboard();
    return formats;
}

std::unique_ptr<json::Object> FocusReport() {
    HWND focus = utils::FocusedWindow();
    DWORD pid = 0;
    if (focus != nullptr) {
        GetWindowThreadProcessId(focus, &pid);
    }
    auto report = std::make_unique<json::Object>();
    report->SetInteger(L"hwnd", static_cast<int64_t>(reinterpret_cast<INT_PTR>(focus)));
    report->SetString(L"class", focus != nullptr ? ClassOf(focus) : std::wstring());
    report->SetInteger(L"pid", pid);
    report->SetString(L"text", focus != nullptr ? TextOf(focus) : std::wstring());
    return report;
}

int Dump() {
    std::unique_ptr<json::Array> formats = ClipboardFormats();
    if (!formats) {
        return kExitFailed;
    }
    json::Object out;
    out.SetInteger(L"sequence", GetClipboardSequenceNumber());
    out.Set(L"formats", std::move(formats));
    Print(out);
    return kExitOk;
}

int Focus() {
    Print(*FocusReport());
    return kExitOk;
}

// The result of a capture or replacement and what followed it.
void PrintOutcome(bool result, const std::wstring* text, ULONGLONG start) {
    json::Object out;
    out.SetBoolean(L"result", result);
    if (text != nullptr) {
        out.SetString(L"text", *text);
    }
    out.SetInteger(L"milliseconds", static_cast<int64_t>(GetTickCount64() - start));
    out.Set(L"focus", FocusReport());
    std::unique_ptr<json::Array> formats = ClipboardFormats();
    if (formats) {
        out.Set(L"clipboard", std::move(formats));
    } else {
        out.Set(L"clipboard", std::make_unique<json::Null>());
    }
    Print(out);
}

int Capture() {
    const ULONGLONG start = GetTickCount64();
    capture::ClipboardSnapshot snapshot;
    std::wstring text;
    const bool result = capture::CaptureSelection(snapshot, utils::FocusedWindow(), text);
    PrintOutcome(result, &text, start);
    return kExitOk;
}

int Replace(const Arguments& arguments) {
    if (!arguments.hasText) {
        return kExitUsage;
    }
    HWND owner = CreateOwner();
    const ULONGLONG start = GetTickCount64();
    capture::ClipboardSnapshot snapshot;
    const bool result = capture::ReplaceSelection(snapshot, owner, arguments.text);
    PrintOutcome(result, nullptr, start);
    DestroyWindow(owner);
    return kExitOk;
}

int Screen(const Arguments& arguments) {
    if (arguments.out.empty()) {
        return kExitUsage;
    }
    capture::ScreenImage image;
    if (!image.TakeVirtualScreen()) {
        fwprintf(stderr, L"capture-driver: the screen could not be taken\n");
        return kExitFailed;
    }
    std::string bytes = "P6\n" + std::to_string(image.Width()) + " " + std::to_string(image.Height()) + "\n255\n";
    const size_t header = bytes.size();
    bytes.resize(header + static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()) * 3);
    char* at = bytes.data() + header;
    for (int y = 0; y < image.Height(); ++y) {
        const uint32_t* row = image.Row(y);
        for (int x = 0; x < image.Width(); ++x) {
            *at++ = static_cast<char>((row[x] >> 16) & 0xFF);
            *at++ = static_cast<char>((row[x] >> 8) & 0xFF);
            *at++ = static_cast<char>(row[x] & 0xFF);
        }
    }
    FILE* file = _wfopen(arguments.out.c_str(), L"wb");
    bool written = file != nullptr && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = file != nullptr && fclose(file) == 0 && written;
    if (!written) {
        fwprintf(stderr, L"capture-driver: %ls could not be written\n", arguments.out.c_str());
        return kExitFailed;
    }
    const RECT& bounds = image.Bounds();
    json::Object result;
    result.SetInteger(L"left", bounds.left);
    result.SetInteger(L"top", bounds.top);
    result.SetInteger(L"width", image.Width());
    result.SetInteger(L"height", image.Height());
    Print(result);
    return kExitOk;
}

LRESULT CALLBACK TextWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client{};
        GetClientRect(window, &client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HFONT font = CreateFontW(-28, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma");
        HGDIOBJ old = SelectObject(dc, font);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        const auto* text = reinterpret_cast<const std::wstring*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (text != nullptr) {
            DrawTextW(dc, text->c_str(), static_cast<int>(text->size()), &client,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        SelectObject(dc, old);
        DeleteObject(font);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_MOUSEACTIVATE) {
        return MA_NOACTIVATE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int Show(const Arguments& arguments) {
    if (!arguments.hasText) {
        return kExitUsage;
    }
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = TextWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"CaptureDriverText";
    RegisterClassW(&windowClass);
    // Room for the text with a margin a drag around it leaves.
    HDC screen = GetDC(nullptr);
    HFONT font = CreateFontW(-28, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, L"Tahoma");
    HGDIOBJ old = SelectObject(screen, font);
    SIZE extent{};
    GetTextExtentPoint32W(screen, arguments.text.c_str(), static_cast<int>(arguments.text.size()), &extent);
    SelectObject(screen, old);
    DeleteObject(font);
    ReleaseDC(nullptr, screen);
    HWND window = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"",
                                  WS_POPUP, arguments.at.x, arguments.at.y, extent.cx + 60, extent.cy + 40, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        return kExitFailed;
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&arguments.text));
    ShowWindow(window, SW_SHOWNOACTIVATE);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return kExitOk;
}

bool JoinDesktop(const std::wstring& name) {
    HDESK desktop = OpenDesktopW(name.c_str(), 0, FALSE, GENERIC_ALL);
    if (desktop == nullptr || !SetThreadDesktop(desktop)) {
        fwprintf(stderr, L"capture-driver: cannot join the desktop %ls (%lu)\n", name.c_str(), GetLastError());
        return false;
    }
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    Arguments arguments;
    if (!ParseArguments(argc, argv, arguments)) {
        return Usage();
    }
    if (!arguments.desktop.empty() && !JoinDesktop(arguments.desktop)) {
        return kExitFailed;
    }
    int code = kExitUsage;
    if (arguments.verb == L"capture") {
        code = Capture();
    } else if (arguments.verb == L"replace") {
        code = Replace(arguments);
    } else if (arguments.verb == L"fill") {
        code = Fill(arguments);
    } else if (arguments.verb == L"dump") {
        code = Dump();
    } else if (arguments.verb == L"focus") {
        code = Focus();
    } else if (arguments.verb == L"screen") {
        code = Screen(arguments);
    } else if (arguments.verb == L"show") {
        code = Show(arguments);
    }
    return code == kExitUsage ? Usage() : code;
}
