#pragma once
#include <windows.h>

#include <string>

namespace services {

// The one byte buffer that holds audio downloaded by a listen request. The
// worker fills it; any service initialisation empties it, and the spell
// checker initialises its temporary service on its own thread, so every
// access takes the lock.
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    void Clear();
    void Assign(std::string bytes);
    [[nodiscard]] std::string Copy() const;
    [[nodiscard]] size_t Size() const;

private:
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::string bytes_;
};

// The process-wide buffer.
AudioBuffer& GetAudioBuffer();

} // namespace services
