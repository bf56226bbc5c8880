#pragma once
#include <optional>
#include <vector>

namespace handoff {

// Hands the services what they take from the settings: the automatic pair,
// the connection, the disabled services and whether the others stand in for
// one that cannot be reached. Called after the settings are loaded and
// whenever the options change any of them; user-interface thread only.
void ShareSettingsWithServices();

// Replaces the ServicesOrder setting when a new order is given, then
// rearranges the loaded services by that setting. User-interface thread only.
void ApplyServicesOrder(std::optional<std::vector<int>> newOrder = std::nullopt);

} // namespace handoff
