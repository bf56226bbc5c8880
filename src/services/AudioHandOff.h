#pragma once
#include <string>

namespace services {

// Hands an audio URL to the player; true when playback started.
using UrlPlayer = bool (*)(const std::wstring& url);

// Until a player is installed the hand-off refuses every URL (the service then
// reports "Can't play audio stream."). The audio player installs itself;
// tests install a recorder.
void SetUrlPlayer(UrlPlayer player);

// Asks the installed player to play `url`; playback goes on after the call returns.
[[nodiscard]] bool PlayAudioUrl(const std::wstring& url);

} // namespace services
