#pragma once
#include "languages/Languages.h"
#include "net/ConnectionSettings.h"

namespace services {

// What the services take from the user's settings: the automatic pair and the
// connection. The program hands in a copy whenever those settings change; the
// services copy it back under a lock, on whichever thread they run.
struct SettingsCopy {
    int languageFirst = languages::kLanguageEnglish;
    int languageSecond = languages::kLanguageRussian;
    net::ConnectionSettings connection;
};

void SetSettingsCopy(const SettingsCopy& values);
[[nodiscard]] SettingsCopy GetSettingsCopy();

} // namespace services
