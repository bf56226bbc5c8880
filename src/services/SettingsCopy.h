#pragma once
#include <vector>

#include "languages/Languages.h"
#include "net/ConnectionSettings.h"

namespace services {

// What the services take from the user's settings: the automatic pair, the
// connection, and which services stand in for one that cannot be reached. The
// program hands in a copy whenever those settings change; the services (and
// the worker) copy it back under a lock, on whichever thread they run.
struct SettingsCopy {
    int languageFirst = languages::kLanguageEnglish;
    int languageSecond = languages::kLanguageRussian;
    net::ConnectionSettings connection;
    bool fallbackToOtherServices = true;
    std::vector<int> disabledServices;
};

void SetSettingsCopy(const SettingsCopy& values);
[[nodiscard]] SettingsCopy GetSettingsCopy();

} // namespace services
