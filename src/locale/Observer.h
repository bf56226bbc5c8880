#pragma once
#include <algorithm>
#include <vector>

namespace locale {

// Common base of the observer interfaces (history, locale, audio, services).
// Observers are registered without ownership; the virtual destructor lets a
// registry hold them through this one type.
class Observer {
public:
    virtual ~Observer() = default;
};

// The registered observers of one kind, not owned, in registration order. Used
// on one thread only.
template <typename T> class ObserverList {
public:
    // An observer registered twice is kept once.
    void Add(T* observer) {
        if (observer != nullptr && !Contains(observer)) {
            observers_.push_back(observer);
        }
    }

    void Remove(T* observer) {
        observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
    }

    // Calls `tell(observer)` for each one. An observer may unregister itself or
    // others (a window closing another one) while being told; one that left
    // meanwhile is not called, since it may be gone.
    template <typename F> void Notify(F tell) const {
        const std::vector<T*> snapshot = observers_;
        for (T* observer : snapshot) {
            if (Contains(observer)) {
                tell(observer);
            }
        }
    }

private:
    bool Contains(T* observer) const {
        return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
    }

    std::vector<T*> observers_;
};

} // namespace locale
