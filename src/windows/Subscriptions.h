#pragma once
#include <windows.h>

#include <functional>
#include <utility>

#include "audio/AudioObserver.h"
#include "locale/LocaleObserver.h"
#include "services/ServicesFactoryObserver.h"
#include "ui/MessageFilter.h"

namespace windows {

// Observers a window holds as members instead of deriving from the observer
// interfaces: each forwards to a callback into the window, registers in its
// constructor and unregisters in its destructor. A window that must hear only
// while its system window exists makes them then and drops them at WM_DESTROY.
// User-interface thread only.
template <class Interface, class Callback> class Forwarding : public Interface {
public:
    Forwarding(const Forwarding&) = delete; // the registry holds the address
    Forwarding& operator=(const Forwarding&) = delete;

protected:
    explicit Forwarding(Callback callback) : callback_(std::move(callback)) {}

    Callback callback_;
};

// Told when the current service changes.
class ServiceSubscription final : public Forwarding<services::ServicesFactoryObserver, std::function<void()>> {
public:
    explicit ServiceSubscription(std::function<void()> changed);
    ~ServiceSubscription() override;

    void OnServiceChanged() override { callback_(); }
};

// Told after another interface language has been loaded.
class LocaleSubscription final : public Forwarding<locale::LocaleObserver, std::function<void()>> {
public:
    explicit LocaleSubscription(std::function<void()> changed);
    ~LocaleSubscription() override;

    void OnLocaleChanged() override { callback_(); }
};

// Told when the audio player starts (true) and stops (false) playing. Without
// a player there is nothing to hear.
class AudioSubscription final : public Forwarding<audio::AudioObserver, std::function<void(bool playing)>> {
public:
    explicit AudioSubscription(std::function<void(bool playing)> changed);
    ~AudioSubscription() override;

    void OnAudioStarted() override { callback_(true); }
    void OnAudioStopped() override { callback_(false); }
};

// Offered the program's messages before they are dispatched; the callback
// answers whether it consumed the message.
class MessageFilterSubscription final
    : public Forwarding<ui::MessageFilter, std::function<bool(MSG& message, HACCEL accelerators)>> {
public:
    explicit MessageFilterSubscription(std::function<bool(MSG& message, HACCEL accelerators)> filter);
    ~MessageFilterSubscription() override;

    bool FilterMessage(MSG& message, HACCEL accelerators) override { return callback_(message, accelerators); }
};

} // namespace windows
