#pragma once
// Handing an owned heap object to a window through its message queue, safely.
// A posted message's parameter can come from any program on the desktop, so it
// is never taken as an address: the sender parks the object here under a token
// and posts the token; the receiver takes back only an object that was posted
// to it, of the type it expects, once. A made-up token finds nothing.
#include <windows.h>

#include <memory>

namespace utils {

namespace posted {

using Deleter = void (*)(void*);

// One address per type, to tell the objects' types apart.
template <typename T> const void* TypeTag() {
    static const char tag = 0;
    return &tag;
}

// Parks `object` for `receiver`; the token (never 0).
[[nodiscard]] WPARAM Park(HWND receiver, const void* type, void* object, Deleter deleter);
// The object parked for `receiver` under `token` with `type`, removed; null when there is none.
[[nodiscard]] void* Claim(HWND receiver, const void* type, WPARAM token);
// Frees what is parked under `token`.
void Discard(WPARAM token);

} // namespace posted

// Posts `message` to `receiver` with the object's token as wParam. The object
// is destroyed at once when the post fails, or when the receiver goes before
// taking it (DiscardPostedTo). Any thread.
template <typename T> bool PostOwned(HWND receiver, UINT message, std::unique_ptr<T> object, LPARAM lParam = 0) {
    if (receiver == nullptr || object == nullptr) {
        return false;
    }
    const WPARAM token = posted::Park(receiver, posted::TypeTag<T>(), object.get(),
                                      [](void* parked) { delete static_cast<T*>(parked); });
    static_cast<void>(object.release());
    if (!PostMessageW(receiver, message, token, lParam)) {
        posted::Discard(token);
        return false;
    }
    return true;
}

// The object posted to `receiver` under `token`, which the caller now owns;
// null for a token that is not one of its own objects of type T.
template <typename T> std::unique_ptr<T> TakePosted(HWND receiver, WPARAM token) {
    return std::unique_ptr<T>(static_cast<T*>(posted::Claim(receiver, posted::TypeTag<T>(), token)));
}

// Frees every object still parked for a window that is gone.
void DiscardPostedTo(HWND receiver);

} // namespace utils
