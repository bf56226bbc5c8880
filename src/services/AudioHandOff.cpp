/*
 * Keeps the player in an atomic pointer, so threads can install and use it without a lock.
 */
#include "services/AudioHandOff.h"

#include <atomic>

namespace services {
namespace {

std::atomic<UrlPlayer> currentPlayer{nullptr};

} // namespace

void SetUrlPlayer(UrlPlayer player) {
    currentPlayer.store(player);
}

bool PlayAudioUrl(const std::wstring& url) {
    // Loaded once, so the null test and the call use the same pointer.
    const UrlPlayer player = currentPlayer.load();
    return player != nullptr && player(url);
}

} // namespace services
