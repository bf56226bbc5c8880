/*
 * Answers through a replaceable function pointer, where null selects the system's own check.
 */
#include "services/NetworkProbe.h"

#include <windows.h>
#include <sensapi.h>

#include <atomic>

namespace services {
namespace {

std::atomic<NetworkProbe> currentProbe{nullptr};

} // namespace

bool SystemNetworkAlive() {
    DWORD flags = 0;
    return IsNetworkAlive(&flags) == TRUE;
}

void SetNetworkProbe(NetworkProbe probe) {
    currentProbe.store(probe);
}

bool IsNetworkUp() {
    // One load, so a concurrent reset to null cannot slip in between test and call.
    const NetworkProbe probe = currentProbe.load();
    return probe != nullptr ? probe() : SystemNetworkAlive();
}

} // namespace services
