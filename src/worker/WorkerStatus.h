#pragma once
#include <windows.h>

namespace worker {

// The worker's reports to its target window, posted: the worker never waits for the user-interface thread.
// wParam a WorkerStatus code, lParam its argument.
constexpr UINT UWM_WORKER_STATUS = WM_USER + 135; // 1159

enum WorkerStatus : WPARAM {
    kWorkerReady = 0,       // services loaded, a current service chosen
    kWorkerFailed = 1,      // start-up failed; the services factory holds the error text
    kWorkerIdleChanged = 2, // lParam 1 idle, 0 busy
    kWorkerLongBegin = 3,   // a task entered its long phase
    kWorkerLongEnd = 4,     // the long phase ended
};

} // namespace worker
