#pragma once

namespace services {

// Answers whether the system reports any network connection as up.
using NetworkProbe = bool (*)();

// The system's answer (IsNetworkAlive of the System Event Notification Service).
[[nodiscard]] bool SystemNetworkAlive();

// Replaces the probe used before every service request; nullptr restores the
// system's. Meant for tests, which need both answers on any machine.
void SetNetworkProbe(NetworkProbe probe);

// What the current probe answers. Safe from any thread.
[[nodiscard]] bool IsNetworkUp();

} // namespace services
