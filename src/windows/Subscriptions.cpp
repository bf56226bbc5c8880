/*
 * Ties each registration to the life of the object: the constructor hands the callback to
 * Forwarding first and registers afterwards, and the destructor takes the same address out again.
 */
#include "windows/Subscriptions.h"

#include "audio/AudioPlayer.h"
#include "locale/Locale.h"
#include "services/ServicesFactory.h"

namespace windows {

ServiceSubscription::ServiceSubscription(std::function<void()> changed) : Forwarding(std::move(changed)) {
    services::GetServicesFactory().Register(this);
}

ServiceSubscription::~ServiceSubscription() {
    services::GetServicesFactory().Unregister(this);
}

LocaleSubscription::LocaleSubscription(std::function<void()> changed) : Forwarding(std::move(changed)) {
    locale::GetLocale().Register(this);
}

LocaleSubscription::~LocaleSubscription() {
    locale::GetLocale().Unregister(this);
}

AudioSubscription::AudioSubscription(std::function<void(bool playing)> changed) : Forwarding(std::move(changed)) {
    // The player is looked up here and again in the destructor, not kept, so either lookup may
    // find none. A subscription made while there is no player is not registered later by this
    // class.
    if (audio::AudioPlayer* player = audio::GetAudioPlayer()) {
        player->AddObserver(this);
    }
}

AudioSubscription::~AudioSubscription() {
    if (audio::AudioPlayer* player = audio::GetAudioPlayer()) {
        player->RemoveObserver(this);
    }
}

MessageFilterSubscription::MessageFilterSubscription(std::function<bool(MSG& message, HACCEL accelerators)> filter)
    : Forwarding(std::move(filter)) {
    ui::RegisterMessageFilter(this);
}

MessageFilterSubscription::~MessageFilterSubscription() {
    ui::UnregisterMessageFilter(this);
}

} // namespace windows
