#include "services/AudioBuffer.h"

#include <utility>

namespace services {

void AudioBuffer::Clear() {
    std::string old;
    AcquireSRWLockExclusive(&lock_);
    old.swap(bytes_);
    ReleaseSRWLockExclusive(&lock_);
}

void AudioBuffer::Assign(std::string bytes) {
    AcquireSRWLockExclusive(&lock_);
    bytes_.swap(bytes);
    ReleaseSRWLockExclusive(&lock_);
}

std::string AudioBuffer::Copy() const {
    AcquireSRWLockShared(&lock_);
    std::string copy = bytes_;
    ReleaseSRWLockShared(&lock_);
    return copy;
}

size_t AudioBuffer::Size() const {
    AcquireSRWLockShared(&lock_);
    const size_t size = bytes_.size();
    ReleaseSRWLockShared(&lock_);
    return size;
}

AudioBuffer& GetAudioBuffer() {
    // Never destroyed: a service destroyed late in the exit sequence still empties it.
    static AudioBuffer* const buffer = new AudioBuffer;
    return *buffer;
}

} // namespace services
