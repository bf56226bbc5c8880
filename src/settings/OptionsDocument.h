#pragma once
#include <memory>

#include "json/Value.h"
#include "settings/Settings.h"

namespace settings {

// Fills `settings` from the document of Options.json. A key that is absent, or
// holds another JSON kind, leaves its field alone; hand-edited values out of
// range fall back to the field in `defaults`.
void ReadOptions(const json::Object& root, const Settings& defaults, Settings& settings);

// The document of Options.json that holds `settings`, its members in the order
// they are written.
std::unique_ptr<json::Object> OptionsDocument(const Settings& settings);

} // namespace settings
