#pragma once
#include "locale/Observer.h"

namespace audio {

// Told when the audio player starts and stops playing, always on the
// user-interface thread; windows use it to enable or redraw their listen
// buttons. Observers register with the player for their lifetime.
class AudioObserver : public locale::Observer {
public:
    virtual void OnAudioStarted() = 0;
    virtual void OnAudioStopped() = 0;
};

} // namespace audio
