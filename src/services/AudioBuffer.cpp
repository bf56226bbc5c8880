#include "services/AudioBuffer.h"

#include <utility>

#include "utils/SrwLock.h"

namespace services {

void AudioBuffer::Clear() {
    std::string old;
    {
        utils::ExclusiveLock hold(lock_);
        old.swap(bytes_);
    }
    // The old bytes are freed outside the lock.
}

void AudioBuffer::Assign(std::string bytes) {
    utils::ExclusiveLock hold(lock_);
    bytes_.swap(bytes);
}

std::string AudioBuffer::Copy() const {
    utils::SharedLock hold(lock_);
    return bytes_;
}

size_t AudioBuffer::Size() const {
    utils::SharedLock hold(lock_);
    return bytes_.size();
}

AudioBuffer& GetAudioBuffer() {
    // Never destroyed: a service destroyed late in the exit sequence still empties it.
    static AudioBuffer* const buffer = new AudioBuffer;
    return *buffer;
}

} // namespace services
