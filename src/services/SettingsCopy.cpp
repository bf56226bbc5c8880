/*
 * Keeps one process-wide settings value behind a reader/writer lock; callers exchange whole copies
 * with it, never references into it.
 */
#include "services/SettingsCopy.h"

#include "utils/SrwLock.h"

namespace services {
namespace {

SRWLOCK lock = SRWLOCK_INIT;
SettingsCopy current;

} // namespace

void SetSettingsCopy(const SettingsCopy& values) {
    utils::ExclusiveLock hold(lock);
    current = values;
}

SettingsCopy GetSettingsCopy() {
    utils::SharedLock hold(lock);
    return current;
}

} // namespace services
