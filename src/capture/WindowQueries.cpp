#include "capture/WindowQueries.h"

#include <psapi.h>

#include <cstdint>
#include <iterator>
#include <limits>

#include "utils/UniqueHandle.h"

namespace capture {

namespace {

struct PointSearch {
    POINT point;
    HWND best = nullptr;
    // Starting at the largest value lets the first window that qualifies win.
    uint64_t bestArea = std::numeric_limits<uint64_t>::max();
};

BOOL CALLBACK ConsiderWindow(HWND window, LPARAM parameter) {
    auto& search = *reinterpret_cast<PointSearch*>(parameter);
    RECT rect;
    if (!GetWindowRect(window, &rect) || !PtInRect(&rect, search.point) || !IsWindowVisible(window)) {
        return TRUE;
    }
    // Both sides are widened before the multiplication, so the area is computed in 64 bits. A 100
    // by 20 label (2000) beats the 800 by 600 panel (480000) around it.
    const uint64_t area = static_cast<uint64_t>(rect.right - rect.left) * static_cast<uint64_t>(rect.bottom - rect.top);
    // Of equal ones the last enumerated wins: the later sibling lies above.
    if (area <= search.bestArea) {
        search.best = window;
        search.bestArea = area;
    }
    return TRUE;
}

} // namespace

HWND WindowAtPoint(int x, int y) {
    const POINT point{x, y};
    HWND found = WindowFromPoint(point);
    if (found == nullptr) {
        return nullptr;
    }
    // The system stops at the first enabled, non-transparent child; its
    // siblings are searched as well.
    HWND root = found;
    // For a pop-up GetParent gives the owner, whose children are not its siblings, so a pop-up
    // stays the root itself.
    if (HWND parent = GetParent(found); parent != nullptr && !(GetWindowLongPtrW(found, GWL_STYLE) & WS_POPUP)) {
        root = parent;
    }
    PointSearch search{point};
    EnumChildWindows(root, ConsiderWindow, reinterpret_cast<LPARAM>(&search));
    HWND result = search.best != nullptr ? search.best : root;
    while (result != nullptr && !IsWindowVisible(result)) {
        result = GetParent(result);
    }
    return result;
}

bool ProgramNameOfWindow(HWND window, std::wstring& name) {
    name.clear();
    DWORD processId = 0;
    if (GetWindowThreadProcessId(window, &processId) == 0 || processId == 0) {
        return false;
    }
    const utils::UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId));
    if (!process) {
        return false;
    }
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = GetModuleBaseNameW(process.Get(), nullptr, buffer, static_cast<DWORD>(std::size(buffer)));
    name.assign(buffer, length);
    return !name.empty();
}

} // namespace capture
