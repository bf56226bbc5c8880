// Times, inside the Wine desktop where the program and notepad run, what the
// copy-translation hot key costs against a bare clipboard round trip on the
// same notepad selection, and reports the program's idle footprint.
//
//   linguarist-hotkey-bench [--desktop NAME] rounds N HOTKEY TRANSLATION SELECTION PORT PATH
//   linguarist-hotkey-bench [--desktop NAME] popup-rounds N HOTKEY TRANSLATION SELECTION PORT PATH
//   linguarist-hotkey-bench [--desktop NAME] stats PID
//
// rounds: N rounds; each does, in an order that alternates from round to
// round, a bare round trip (save the clipboard, Ctrl+C into the focused
// window, wait for the copy, read it, restore the clipboard) and a press of
// HOTKEY (the settings' value: modifiers << 8 | virtual key, modifiers 1 Alt,
// 2 Ctrl, 4 Shift, 8 Win) timed until the clipboard holds TRANSLATION; and,
// as the service's own time, the translation request PATH sent to 127.0.0.1:PORT
// through WinInet on a kept-alive connection, as the program sends it. Prints
// one JSON object with the times in milliseconds.
// popup-rounds: the same with the popup hot key, timed until the popup is
// visible with TRANSLATION in its text field; the popup is closed (its close
// button) after each press.
// stats: the private bytes, handle and thread counts of process PID as JSON.
//
//   linguarist-hotkey-bench [--desktop NAME] region-rounds N HOTKEY TRANSLATION X0 Y0 X1 Y1
//
// region-rounds: N times presses the region hot key HOTKEY, timed until the
// overlay is visible, then drags from X0, Y0 to X1, Y1 (screen pixels), timed
// from the button's release until the popup is visible with TRANSLATION in its
// text field; the popup is closed after each. Prints both lists of times in
// milliseconds as JSON.
//
//   linguarist-hotkey-bench [--desktop NAME] main-window N
//
// main-window: posts the show-main-window command to the running program and
// times until its main window is visible and its thread has finished the
// request; the first show creates the dialog; then N times the window is
// closed and shown again. Prints the times in milliseconds as JSON.
//
//   linguarist-hotkey-bench [--desktop NAME] main-translate N PREFIX
//
// main-translate: shows the main window, then N times puts "PREFIX <round>"
// into its source field and presses Translate, timing until the first and
// the last row of its compare view hold a translation of that text, or,
// without the compare view, until its translation field does (first and last
// are then the same). The services must echo the text in their answers.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <wininet.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kWaitMs = 10000;

struct SavedFormat {
    UINT format;
    std::string bytes;
};

double NowMs() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

bool OpenClipboardSoon() {
    for (int i = 0; i < 200; ++i) {
        if (OpenClipboard(nullptr)) {
            return true;
        }
        Sleep(1);
    }
    return false;
}

std::vector<SavedFormat> SaveClipboard() {
    std::vector<SavedFormat> saved;
    if (!OpenClipboardSoon()) {
        return saved;
    }
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        // Handles that are not memory (bitmaps, palettes, metafiles) and the synthesized text forms are left out.
        if (format == CF_BITMAP || format == CF_PALETTE || format == CF_METAFILEPICT || format == CF_ENHMETAFILE ||
            format == CF_TEXT || format == CF_OEMTEXT || format == CF_LOCALE || format == CF_DSPBITMAP) {
            continue;
        }
        HANDLE data = GetClipboardData(format);
        if (data == nullptr) {
            continue;
        }
        const void* bytes = GlobalLock(data);
        if (bytes == nullptr) {
            continue;
        }
        saved.push_back({format, std::string(static_cast<const char*>(bytes), GlobalSize(data))});
        GlobalUnlock(data);
    }
    CloseClipboard();
    return saved;
}

bool SetFormat(UINT format, const std::string& bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() == 0 ? 1 : bytes.size());
    if (memory == nullptr) {
        return false;
    }
    void* target = GlobalLock(memory);
    memcpy(target, bytes.data(), bytes.size());
    GlobalUnlock(memory);
    if (SetClipboardData(format, memory) == nullptr) {
        GlobalFree(memory);
        return false;
    }
    return true;
}

bool RestoreClipboard(const std::vector<SavedFormat>& saved) {
    if (!OpenClipboardSoon()) {
        return false;
    }
    EmptyClipboard();
    bool all = true;
    for (const SavedFormat& format : saved) {
        all = SetFormat(format.format, format.bytes) && all;
    }
    CloseClipboard();
    return all;
}

std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) {
        return text;
    }
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data != nullptr) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text.assign(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool PutText(const std::wstring& text) {
    if (!OpenClipboardSoon()) {
        return false;
    }
    EmptyClipboard();
    const std::string bytes(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
    const bool set = SetFormat(CF_UNICODETEXT, bytes);
    CloseClipboard();
    return set;
}

INPUT Key(WORD vk, bool up) {
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

void PressChord(int modifiers, WORD vk) {
    struct Modifier {
        int bit;
        WORD vk;
    };
    const Modifier all[] = {{2, VK_CONTROL}, {4, VK_SHIFT}, {1, VK_MENU}, {8, VK_LWIN}};
    std::vector<INPUT> inputs;
    for (const Modifier& m : all) {
        if ((modifiers & m.bit) != 0) {
            inputs.push_back(Key(m.vk, false));
        }
    }
    inputs.push_back(Key(vk, false));
    inputs.push_back(Key(vk, true));
    for (auto it = std::rbegin(all); it != std::rend(all); ++it) {
        if ((modifiers & it->bit) != 0) {
            inputs.push_back(Key(it->vk, true));
        }
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The round trip any program must make to read a selection through the clipboard; -1 on failure.
double RoundTrip(const std::wstring& expected) {
    const double start = NowMs();
    const std::vector<SavedFormat> saved = SaveClipboard();
    const DWORD sequence = GetClipboardSequenceNumber();
    PressChord(2, 'C');
    const double deadline = start + kWaitMs;
    while (GetClipboardSequenceNumber() == sequence) {
        if (NowMs() > deadline) {
            return -1;
        }
        Sleep(0);
    }
    std::wstring text;
    while ((text = ClipboardText()).empty() && NowMs() < deadline) {
        Sleep(0);
    }
    if (!RestoreClipboard(saved)) {
        return -1;
    }
    const double end = NowMs();
    return text == expected ? end - start : -1;
}

// From the hot key's press to the translation on the clipboard; -1 on failure.
double HotKey(int value, const std::wstring& translation) {
    const double start = NowMs();
    DWORD sequence = GetClipboardSequenceNumber();
    PressChord((value >> 8) & 0xF, static_cast<WORD>(value & 0xFF));
    const double deadline = start + kWaitMs;
    while (NowMs() < deadline) {
        const DWORD now = GetClipboardSequenceNumber();
        if (now != sequence) {
            sequence = now;
            // Read only after a change: reading opens the clipboard, which the program may want at that moment.
            if (ClipboardText() == translation) {
                return NowMs() - start;
            }
        }
        Sleep(0);
    }
    return -1;
}

constexpr wchar_t kPopupClass[] = L"Linguarist_WindowPopup";

// The translation popup: the window of the popup class that has children (the icon strip has none).
HWND FindPopup() {
    for (HWND window = FindWindowW(kPopupClass, nullptr); window != nullptr;
         window = FindWindowExW(nullptr, window, kPopupClass, nullptr)) {
        if (GetWindow(window, GW_CHILD) != nullptr) {
            return window;
        }
    }
    return nullptr;
}

std::wstring TextOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 1000, &length) || length == 0) {
        return std::wstring();
    }
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 1000,
                        &copied);
    text.resize(copied);
    return text;
}

// From the hot key's press to the popup on screen with the translation in its field; -1 on failure.
double PopupHotKey(int value, const std::wstring& translation) {
    const double start = NowMs();
    PressChord((value >> 8) & 0xF, static_cast<WORD>(value & 0xFF));
    const double deadline = start + kWaitMs;
    while (NowMs() < deadline) {
        HWND popup = FindPopup();
        // The text is asked for only once the window shows: every question waits for the program's thread.
        if (popup != nullptr && IsWindowVisible(popup)) {
            HWND field = FindWindowExW(popup, nullptr, L"RichEdit20W", nullptr);
            if (field != nullptr && TextOf(field) == translation) {
                return NowMs() - start;
            }
        }
        Sleep(0);
    }
    return -1;
}

// Closes the popup with its close button (its first icon button) and waits until it is hidden.
void ClosePopup() {
    HWND popup = FindPopup();
    if (popup == nullptr || !IsWindowVisible(popup)) {
        return;
    }
    HWND close = FindWindowExW(popup, nullptr, L"Linguarist_IconButtonCtrl", nullptr);
    PostMessageW(popup, WM_COMMAND, MAKEWPARAM(0, BN_CLICKED), reinterpret_cast<LPARAM>(close));
    const double deadline = NowMs() + kWaitMs;
    while (IsWindowVisible(popup) && NowMs() < deadline) {
        Sleep(5);
    }
}

// One GET on an open connection, read to the end; -1 on failure.
double Request(HINTERNET connection, const std::wstring& path) {
    const double start = NowMs();
    HINTERNET request = HttpOpenRequestW(connection, L"GET", path.c_str(), nullptr, nullptr, nullptr,
                                         INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_CACHE_WRITE |
                                             INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_RELOAD,
                                         0);
    if (request == nullptr) {
        return -1;
    }
    bool read = HttpSendRequestW(request, nullptr, 0, nullptr, 0) != FALSE;
    char buffer[4096];
    DWORD got = 0;
    while (read && InternetReadFile(request, buffer, sizeof(buffer), &got) && got != 0) {
    }
    InternetCloseHandle(request);
    return read ? NowMs() - start : -1;
}

std::wstring Json(const std::vector<double>& values) {
    std::wstring out = L"[";
    for (size_t i = 0; i < values.size(); ++i) {
        wchar_t number[32];
        swprintf(number, 32, L"%s%.3f", i == 0 ? L"" : L",", values[i]);
        out += number;
    }
    return out + L"]";
}

int Rounds(int rounds, int hotKey, const std::wstring& translation, const std::wstring& selection, int port,
           const std::wstring& path, bool popup) {
    std::vector<double> roundTrips;
    std::vector<double> hotKeys;
    std::vector<double> requests;
    int failures = 0;
    HINTERNET session = InternetOpenW(L"linguarist-hotkey-bench", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET connection = session == nullptr
                               ? nullptr
                               : InternetConnectW(session, L"127.0.0.1", static_cast<INTERNET_PORT>(port), nullptr,
                                                  nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (connection == nullptr) {
        return 1;
    }
    // The first request opens the connection, as the program's first translation does.
    static_cast<void>(Request(connection, path));
    for (int round = 0; round < rounds; ++round) {
        const double request = Request(connection, path);
        if (request < 0) {
            ++failures;
        } else {
            requests.push_back(request);
        }
        for (int part = 0; part < 2; ++part) {
            const bool hot = (part + round) % 2 == 0;
            if (!PutText(L"What the user copied before")) {
                return 1;
            }
            // Lets the clipboard's owner change settle before the clock starts.
            Sleep(100);
            const double ms =
                hot ? (popup ? PopupHotKey(hotKey, translation) : HotKey(hotKey, translation)) : RoundTrip(selection);
            if (popup) {
                ClosePopup();
            }
            if (ms < 0) {
                ++failures;
            } else {
                (hot ? hotKeys : roundTrips).push_back(ms);
            }
            // The program is free again (its busy state ends after the result) before the next press.
            Sleep(300);
        }
    }
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
    wprintf(L"{\"roundTrip\":%ls,\"hotKey\":%ls,\"request\":%ls,\"failures\":%d}\n", Json(roundTrips).c_str(),
            Json(hotKeys).c_str(), Json(requests).c_str(), failures);
    return 0;
}

// GetProcessHandleCount reports 0 under Wine; the system's handle table has every process's handles.
struct HandleEntry {
    ULONG processId;
    UCHAR objectType;
    UCHAR flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
};
struct HandleTable {
    ULONG count;
    HandleEntry entries[1];
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

long HandlesOfProcess(DWORD pid) {
    const auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr) {
        return -1;
    }
    std::vector<char> buffer(1 << 20);
    for (int attempt = 0; attempt < 6; ++attempt) {
        ULONG needed = 0;
        const LONG status = query(16, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) {
            const auto* table = reinterpret_cast<const HandleTable*>(buffer.data());
            long count = 0;
            for (ULONG i = 0; i < table->count; ++i) {
                count += table->entries[i].processId == pid ? 1 : 0;
            }
            return count;
        }
        buffer.resize(buffer.size() * 4);
    }
    return -1;
}

int Stats(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (process == nullptr) {
        fwprintf(stderr, L"linguarist-hotkey-bench: cannot open process %lu (%lu)\n", pid, GetLastError());
        return 1;
    }
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof(memory));
    DWORD handles = 0;
    GetProcessHandleCount(process, &handles);
    CloseHandle(process);
    int threads = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    if (snapshot != INVALID_HANDLE_VALUE && Thread32First(snapshot, &entry)) {
        do {
            threads += entry.th32OwnerProcessID == pid ? 1 : 0;
        } while (Thread32Next(snapshot, &entry));
    }
    if (snapshot != INVALID_HANDLE_VALUE) {
        CloseHandle(snapshot);
    }
    wprintf(L"{\"privateBytes\":%llu,\"workingSet\":%llu,\"handles\":%lu,\"handleTable\":%ld,\"threads\":%d}\n",
            static_cast<unsigned long long>(memory.PrivateUsage),
            static_cast<unsigned long long>(memory.WorkingSetSize), handles, HandlesOfProcess(pid), threads);
    return 0;
}

struct MainWindowSearch {
    DWORD pid = 0;
    HWND found = nullptr;
};

HWND FindMainWindow(DWORD pid) {
    MainWindowSearch search;
    search.pid = pid;
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* search = reinterpret_cast<MainWindowSearch*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t name[64] = {};
            wchar_t title[64] = {};
            GetClassNameW(window, name, 64);
            GetWindowTextW(window, title, 64);
            if (owner == search->pid && std::wstring(name) == L"#32770" && std::wstring(title) == L"Linguarist") {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The time from the command to a visible main window whose thread has caught up; -1 on a time-out.
double TimeMainWindowShow(HWND application, DWORD pid) {
    const double start = NowMs();
    PostMessageW(application, WM_COMMAND, MAKEWPARAM(32777, 0), 0);
    while (NowMs() - start < kWaitMs) {
        HWND window = FindMainWindow(pid);
        if (window != nullptr && IsWindowVisible(window)) {
            DWORD_PTR ignored = 0;
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &ignored);
            return NowMs() - start;
        }
        Sleep(1);
    }
    return -1;
}

bool CloseMainWindow(DWORD pid) {
    HWND window = FindMainWindow(pid);
    if (window == nullptr) {
        return false;
    }
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    const double start = NowMs();
    while (IsWindow(window)) {
        if (NowMs() - start > kWaitMs) {
            return false;
        }
        Sleep(1);
    }
    return true;
}

// The program's application window and its process, or null (said on standard error).
HWND RunningProgram(DWORD& pid) {
    HWND application = FindWindowW(L"Linguarist_ApplicationWindow", nullptr);
    if (application == nullptr) {
        fwprintf(stderr, L"linguarist-hotkey-bench: the program is not running\n");
        return nullptr;
    }
    GetWindowThreadProcessId(application, &pid);
    return application;
}

int MainWindowShows(int rounds) {
    DWORD pid = 0;
    HWND application = RunningProgram(pid);
    if (application == nullptr) {
        return 1;
    }
    if (FindMainWindow(pid) != nullptr) {
        fwprintf(stderr, L"linguarist-hotkey-bench: the main window exists already\n");
        return 1;
    }
    const double first = TimeMainWindowShow(application, pid);
    std::wstring again;
    for (int round = 0; round < rounds && first >= 0; ++round) {
        if (!CloseMainWindow(pid)) {
            return 1;
        }
        wchar_t number[32];
        swprintf(number, 32, L"%s%.2f", again.empty() ? L"" : L",", TimeMainWindowShow(application, pid));
        again += number;
    }
    wprintf(L"{\"first\":%.2f,\"again\":[%ls]}\n", first, again.c_str());
    return first >= 0 ? 0 : 1;
}

constexpr int kSourceId = 1000;
constexpr int kTranslateId = 1004;
constexpr int kTranslationId = 1017;
constexpr int kCompareId = 1030;

// The lines of a window's text, split at line breaks.
std::vector<std::wstring> LinesOf(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find_first_of(L"\r\n", start);
        const std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty()) {
            lines.push_back(line);
        }
        if (end == std::wstring::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

// One Translate press; first and last in ms (the same without the compare view), false on a time-out.
bool TimeTranslate(HWND window, const std::wstring& text, double& first, double& last) {
    HWND source = GetDlgItem(window, kSourceId);
    HWND compare = GetDlgItem(window, kCompareId);
    const bool comparing = compare != nullptr && IsWindowVisible(compare);
    HWND watched = comparing ? compare : GetDlgItem(window, kTranslationId);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(source, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, kWaitMs, &ignored);
    // The program's thread has taken the text before the clock starts.
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &ignored);
    const double start = NowMs();
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(kTranslateId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, kTranslateId)));
    first = -1;
    while (NowMs() - start < kWaitMs) {
        const std::wstring shown = TextOf(watched);
        if (!comparing) {
            if (shown.find(text) != std::wstring::npos) {
                first = last = NowMs() - start;
                return true;
            }
        } else {
            const std::vector<std::wstring> rows = LinesOf(shown);
            size_t done = 0;
            for (const std::wstring& row : rows) {
                done += row.find(text) != std::wstring::npos ? 1 : 0;
            }
            if (done > 0 && first < 0) {
                first = NowMs() - start;
            }
            if (!rows.empty() && done == rows.size()) {
                last = NowMs() - start;
                return true;
            }
        }
        Sleep(0);
    }
    return false;
}

int MainTranslate(int rounds, const std::wstring& prefix) {
    DWORD pid = 0;
    HWND application = RunningProgram(pid);
    if (application == nullptr) {
        return 1;
    }
    if (TimeMainWindowShow(application, pid) < 0) {
        return 1;
    }
    HWND window = FindMainWindow(pid);
    std::vector<double> firsts;
    std::vector<double> lasts;
    for (int round = 0; round < rounds; ++round) {
        double first = 0;
        double last = 0;
        if (!TimeTranslate(window, prefix + L" " + std::to_wstring(round), first, last)) {
            fwprintf(stderr, L"linguarist-hotkey-bench: round %d timed out\n", round);
            return 1;
        }
        firsts.push_back(first);
        lasts.push_back(last);
        // The program is free again before the next press.
        Sleep(300);
    }
    wprintf(L"{\"first\":%ls,\"last\":%ls}\n", Json(firsts).c_str(), Json(lasts).c_str());
    return 0;
}

INPUT MouseTo(POINT point, DWORD button) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // Absolute positions run from 0 to 65535 over the primary screen.
    input.mi.dx = static_cast<LONG>((point.x * 65535.0) / (GetSystemMetrics(SM_CXSCREEN) - 1) + 0.5);
    input.mi.dy = static_cast<LONG>((point.y * 65535.0) / (GetSystemMetrics(SM_CYSCREEN) - 1) + 0.5);
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | button;
    return input;
}

bool WaitForVisible(const wchar_t* className, double deadline) {
    while (NowMs() < deadline) {
        HWND window = FindWindowW(className, nullptr);
        if (window != nullptr && IsWindowVisible(window)) {
            return true;
        }
        Sleep(0);
    }
    return false;
}

int RegionRounds(int rounds, int hotKey, const std::wstring& translation, POINT from, POINT to) {
    std::vector<double> overlay;
    std::vector<double> read;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        const double start = NowMs();
        PressChord((hotKey >> 8) & 0xF, static_cast<WORD>(hotKey & 0xFF));
        if (!WaitForVisible(L"Linguarist_RegionOverlay", start + kWaitMs)) {
            ++failures;
            continue;
        }
        overlay.push_back(NowMs() - start);
        const POINT middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
        // Each step apart: a press sent with the move to its place may land where the mouse was.
        for (INPUT step : {MouseTo(from, 0), MouseTo(from, MOUSEEVENTF_LEFTDOWN), MouseTo(middle, 0), MouseTo(to, 0)}) {
            SendInput(1, &step, sizeof(INPUT));
            Sleep(30);
        }
        INPUT release = MouseTo(to, MOUSEEVENTF_LEFTUP);
        const double released = NowMs();
        SendInput(1, &release, sizeof(INPUT));
        bool shown = false;
        std::wstring seen;
        while (!shown && NowMs() < released + kWaitMs) {
            HWND popup = FindPopup();
            if (popup != nullptr && IsWindowVisible(popup)) {
                HWND field = FindWindowExW(popup, nullptr, L"RichEdit20W", nullptr);
                seen = field != nullptr ? TextOf(field) : std::wstring();
                shown = seen == translation;
            }
            if (!shown) {
                Sleep(0);
            }
        }
        if (shown) {
            read.push_back(NowMs() - released);
        } else {
            ++failures;
            fwprintf(stderr, L"linguarist-hotkey-bench: round %d's popup showed \"%ls\"\n", round, seen.c_str());
        }
        ClosePopup();
        Sleep(200);
    }
    wprintf(L"{\"overlay\":%ls,\"read\":%ls,\"failures\":%d}\n", Json(overlay).c_str(), Json(read).c_str(), failures);
    return 0;
}

int Usage() {
    fwprintf(stderr, L"usage: linguarist-hotkey-bench [--desktop NAME] (rounds | popup-rounds) N HOTKEY TRANSLATION "
                     L"SELECTION PORT PATH | region-rounds N HOTKEY TRANSLATION X0 Y0 X1 Y1 | stats PID | "
                     L"main-window N | main-translate N PREFIX\n");
    return 2;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    int i = 1;
    if (i + 1 < argc && std::wstring(argv[i]) == L"--desktop") {
        HDESK desktop = OpenDesktopW(argv[i + 1], 0, FALSE, GENERIC_ALL);
        if (desktop == nullptr || !SetThreadDesktop(desktop)) {
            fwprintf(stderr, L"linguarist-hotkey-bench: cannot join the desktop %ls\n", argv[i + 1]);
            return 1;
        }
        i += 2;
    }
    if (argc - i == 7 && (std::wstring(argv[i]) == L"rounds" || std::wstring(argv[i]) == L"popup-rounds")) {
        return Rounds(_wtoi(argv[i + 1]), _wtoi(argv[i + 2]), argv[i + 3], argv[i + 4], _wtoi(argv[i + 5]), argv[i + 6],
                      std::wstring(argv[i]) == L"popup-rounds");
    }
    if (argc - i == 8 && std::wstring(argv[i]) == L"region-rounds") {
        return RegionRounds(_wtoi(argv[i + 1]), _wtoi(argv[i + 2]), argv[i + 3],
                            POINT{_wtoi(argv[i + 4]), _wtoi(argv[i + 5])},
                            POINT{_wtoi(argv[i + 6]), _wtoi(argv[i + 7])});
    }
    if (argc - i == 2 && std::wstring(argv[i]) == L"stats") {
        return Stats(static_cast<DWORD>(_wtoi(argv[i + 1])));
    }
    if (argc - i == 3 && std::wstring(argv[i]) == L"main-translate") {
        return MainTranslate(_wtoi(argv[i + 1]), argv[i + 2]);
    }
    if (argc - i == 2 && std::wstring(argv[i]) == L"main-window") {
        return MainWindowShows(_wtoi(argv[i + 1]));
    }
    return Usage();
}
