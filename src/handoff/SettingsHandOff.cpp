#include "handoff/SettingsHandOff.h"

#include <utility>

#include "services/ServicesFactory.h"
#include "services/SettingsCopy.h"
#include "settings/Settings.h"

namespace handoff {

void ShareSettingsWithServices() {
    const settings::Settings& record = settings::GetSettings();
    services::SettingsCopy values;
    values.languageFirst = record.languageFirst;
    values.languageSecond = record.languageSecond;
    values.connection = settings::GetConnectionSettings();
    values.fallbackToOtherServices = record.fallbackToOtherServices;
    values.disabledServices = record.disabledServices;
    services::SetSettingsCopy(values);
}

void ApplyServicesOrder(std::optional<std::vector<int>> newOrder) {
    settings::Settings& record = settings::GetSettings();
    if (newOrder) {
        record.servicesOrder = std::move(*newOrder);
    }
    services::GetServicesFactory().ApplyServicesOrder(record.servicesOrder);
}

} // namespace handoff
