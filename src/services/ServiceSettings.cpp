/*
 * Shares one settings value between threads under a reader-writer lock.
 */
#include "services/ServiceSettings.h"

#include "utils/SrwLock.h"

namespace services {
namespace {

SRWLOCK lock = SRWLOCK_INIT;
ServiceSettings current;

} // namespace

void SetServiceSettings(const ServiceSettings& values) {
    utils::ExclusiveLock hold(lock);
    current = values;
}

ServiceSettings GetServiceSettings() {
    utils::SharedLock hold(lock);
    // The copy is made before hold releases the lock, so it is never half-updated.
    return current;
}

} // namespace services
