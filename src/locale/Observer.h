#pragma once

namespace common {

// Common base of the observer interfaces (history, locale, audio, services).
// Observers are registered without ownership; the virtual destructor lets a
// registry hold them through this one type.
class Observer {
public:
    virtual ~Observer() = default;
};

} // namespace common
