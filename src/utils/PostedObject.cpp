#include "utils/PostedObject.h"

#include <map>

#include "utils/SrwLock.h"

namespace utils {
namespace {

struct Parked {
    HWND receiver;
    const void* type;
    void* object;
    posted::Deleter deleter;
};

struct Registry {
    SRWLOCK lock = SRWLOCK_INIT;
    WPARAM next = 1;
    std::map<WPARAM, Parked> parked;
};

// Never destroyed: a thread that outlived the shutdown wait may still post
// while the process ends.
Registry& GetRegistry() {
    static Registry* registry = new Registry();
    return *registry;
}

} // namespace

namespace posted {

WPARAM Park(HWND receiver, const void* type, void* object, Deleter deleter) {
    Registry& registry = GetRegistry();
    ExclusiveLock lock(registry.lock);
    const WPARAM token = registry.next++;
    if (registry.next == 0) {
        registry.next = 1;
    }
    registry.parked[token] = Parked{receiver, type, object, deleter};
    return token;
}

void* Claim(HWND receiver, const void* type, WPARAM token) {
    Registry& registry = GetRegistry();
    ExclusiveLock lock(registry.lock);
    const auto found = registry.parked.find(token);
    if (found == registry.parked.end() || found->second.receiver != receiver || found->second.type != type) {
        return nullptr;
    }
    void* object = found->second.object;
    registry.parked.erase(found);
    return object;
}

void Discard(WPARAM token) {
    Parked entry{};
    {
        Registry& registry = GetRegistry();
        ExclusiveLock lock(registry.lock);
        const auto found = registry.parked.find(token);
        if (found == registry.parked.end()) {
            return;
        }
        entry = found->second;
        registry.parked.erase(found);
    }
    // Outside the lock: a destructor may post again.
    entry.deleter(entry.object);
}

} // namespace posted

void DiscardPostedTo(HWND receiver) {
    std::map<WPARAM, Parked> gone;
    {
        Registry& registry = GetRegistry();
        ExclusiveLock lock(registry.lock);
        for (auto it = registry.parked.begin(); it != registry.parked.end();) {
            if (it->second.receiver == receiver) {
                gone.insert(registry.parked.extract(it++));
            } else {
                ++it;
            }
        }
    }
    for (auto& [token, entry] : gone) {
        entry.deleter(entry.object);
    }
}

} // namespace utils
