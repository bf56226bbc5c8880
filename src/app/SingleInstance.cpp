#include "app/SingleInstance.h"

#include "resource.h"

namespace app {

namespace {

constexpr DWORD kPoll = 20;

std::wstring DesktopName() {
    wchar_t name[256] = {};
    DWORD needed = 0;
    HDESK desktop = GetThreadDesktop(GetCurrentThreadId());
    if (desktop == nullptr ||
        !GetUserObjectInformationW(desktop, UOI_NAME, name, sizeof(name) - sizeof(wchar_t), &needed)) {
        return L"Default";
    }
    return name;
}

// Asks the copy that runs to show its main window; false when it has no window (yet).
bool HandOver(const wchar_t* windowClass) {
    HWND running = FindWindowW(windowClass, nullptr);
    if (running == nullptr) {
        return false;
    }
    PostMessageW(running, WM_COMMAND, MAKEWPARAM(ID_SHOW_MAIN_WINDOW, 0), 0);
    return true;
}

} // namespace

std::wstring SingleInstance::ObjectName(const std::wstring& name) {
    std::wstring full = L"Local\\" + name + L"-";
    // A backslash would name a folder of the object namespace.
    for (const wchar_t c : DesktopName()) {
        full += c == L'\\' ? L'_' : c;
    }
    return full;
}

SingleInstance::SingleInstance(const std::wstring& name)
    : mutex_(CreateMutexW(nullptr, TRUE, ObjectName(name).c_str())) {
    // Without the object (no rights, no resources) the window alone decides.
    owned_ = !mutex_ || GetLastError() != ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
    if (owned_ && mutex_) {
        ReleaseMutex(mutex_.Get());
    }
}

bool SingleInstance::TakeTurn(const wchar_t* windowClass, DWORD waitMs) {
    const ULONGLONG deadline = GetTickCount64() + waitMs;
    for (;;) {
        if (owned_) {
            // A copy that takes no object (an earlier version) may run all the same.
            return !HandOver(windowClass);
        }
        if (HandOver(windowClass)) {
            return false;
        }
        const DWORD waited = WaitForSingleObject(mutex_.Get(), kPoll);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
            owned_ = true;
        } else if (GetTickCount64() >= deadline) {
            return false;
        }
    }
}

bool AsksToExit(std::wstring_view commandLine) {
    // The program's own name comes first, quoted when it holds spaces.
    size_t at = 0;
    if (!commandLine.empty() && commandLine[0] == L'"') {
        const size_t closing = commandLine.find(L'"', 1);
        at = closing == std::wstring_view::npos ? commandLine.size() : closing + 1;
    } else {
        at = commandLine.find_first_of(L" \t");
        at = at == std::wstring_view::npos ? commandLine.size() : at;
    }
    std::wstring_view rest = commandLine.substr(at);
    while (!rest.empty() && (rest.front() == L' ' || rest.front() == L'\t')) {
        rest.remove_prefix(1);
    }
    while (!rest.empty() && (rest.back() == L' ' || rest.back() == L'\t')) {
        rest.remove_suffix(1);
    }
    return CompareStringOrdinal(rest.data(), static_cast<int>(rest.size()), L"/exit", -1, TRUE) == CSTR_EQUAL;
}

bool AskRunningCopyToExit(const wchar_t* windowClass) {
    HWND running = FindWindowW(windowClass, nullptr);
    if (running == nullptr) {
        return false;
    }
    PostMessageW(running, WM_COMMAND, MAKEWPARAM(ID_EXIT, 0), 0);
    return true;
}

} // namespace app
