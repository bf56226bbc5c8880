#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "utils/UniqueHandle.h"

namespace app {

// One copy of the program per desktop. A named object, taken before anything else starts and
// held until the copy ends, decides which copy runs: two copies started at the same moment
// cannot both run, and a copy started while another is still ending waits for its turn.
class SingleInstance {
public:
    // `name` tells programs apart; the desktop's name is added to it.
    explicit SingleInstance(const std::wstring& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this copy is to run. Otherwise it has handed over to the copy that runs, whose
    // window `windowClass` it asked to show its main window, or found none for `waitMs`: that
    // copy may still be starting, and one that ends meanwhile leaves the turn to this one.
    [[nodiscard]] bool TakeTurn(const wchar_t* windowClass, DWORD waitMs);

    // The object's full name for the current desktop.
    static std::wstring ObjectName(const std::wstring& name);

private:
    utils::UniqueKernelHandle mutex_;
    bool owned_ = false;
};

// Whether the program's command line asks the copy that runs to end as its Exit command does
// ("Linguarist.exe /exit"; the case of the letters does not matter), instead of starting.
[[nodiscard]] bool AsksToExit(std::wstring_view commandLine);
// Asks the copy whose window is `windowClass` to end; false when none runs in this desktop.
[[nodiscard]] bool AskRunningCopyToExit(const wchar_t* windowClass);

} // namespace app
