/*
 * Keeps the started subscriptions in one list for the whole process, created at its first use, and
 * passes each change code within the known range on to them.
 */
#include "windows/options/SettingsChange.h"

namespace windows {
namespace {

locale::ObserverList<SettingsSubscription>& Subscriptions() {
    static locale::ObserverList<SettingsSubscription> subscriptions;
    return subscriptions;
}

} // namespace

void SettingsSubscription::Start() {
    Subscriptions().Add(this);
}

void SettingsSubscription::Stop() {
    Subscriptions().Remove(this);
}

void NotifySettingsChanged(WPARAM code, LPARAM flags) {
    // The code is unsigned, so this one comparison covers the whole range.
    if (code > kChangeLast) {
        return;
    }
    Subscriptions().Notify([code, flags](SettingsSubscription* subscription) {
        subscription->Tell(static_cast<SettingsChange>(code), flags);
    });
}

} // namespace windows
