#pragma once
#include <windows.h>

#include <dshow.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "audio/AudioObserver.h"
#include "locale/Observer.h"
#include "net/HttpClient.h"
#include "utils/ComPtr.h"

namespace audio {

// Posted to the player's notify window when the media framework has events to drain (no parameters).
constexpr UINT UWM_AUDIO_EVENT = WM_USER + 110; // 1134

// The process-wide audio player: plays the speech audio of an address with
// DirectShow and tells its observers when playback starts and stops.
//
// DirectShow cannot open an http address under every system (Wine's cannot),
// and fetching it itself would bypass the user's proxy and time-out, so the
// address is downloaded with the program's HTTP client into a temporary file
// that is played and deleted when playback ends: the audio speaks the user's
// text and must not stay on disk.
//
// PlayAudio runs on the worker thread, the rest on the user-interface thread
// (the one that constructed the player) or either; the current playback is
// guarded by a lock. Observers are told on the user-interface thread only: a
// change made on another thread is handed over through UWM_AUDIO_EVENT.
class AudioPlayer {
public:
    // The temporary files are <temp folder>\Linguarist-audio-<process id>-<number>.tmp.
    static constexpr wchar_t kTempFilePrefix[] = L"Linguarist-audio-";
    static constexpr wchar_t kTempFileExtension[] = L".tmp";
    // Larger audio is refused (the HTTP client's cap).
    static constexpr std::size_t kMaxAudioBytes = net::HttpClient::kMaxBodyBytes;

    // `notifyWindow` (not owned) receives UWM_AUDIO_EVENT and answers it with
    // HandleAudioEvents. The calling thread is the user-interface thread.
    explicit AudioPlayer(HWND notifyWindow);
    // Shutdown, if it has not run.
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Removes the temporary files an earlier run left behind, then becomes
    // the process-wide player and the services' URL player.
    void Install();
    // Stops playback, deletes the temporary files and stops being the
    // process-wide player; PlayAudio fails from now on. Runs once.
    void Shutdown();

    // Downloads the http or https address (a 200 reply of at most
    // kMaxAudioBytes), then plays it; true when playback runs. Replaces the
    // current playback (observers: stopped, then started). A failure tells
    // observers nothing.
    [[nodiscard]] bool PlayAudio(const std::wstring& url);
    // Stops and releases the current playback and deletes its file.
    void StopAudio();
    [[nodiscard]] bool IsAudioPlaying();
    // When playing, StopAudio and true; otherwise false.
    bool StopAudioIfPlaying();
    // For UWM_AUDIO_EVENT: drains the graph's events (completion and aborts
    // stop playback) and tells observers what changed. User-interface thread.
    void HandleAudioEvents();

    // User-interface thread only; not owned.
    void AddObserver(AudioObserver* observer) { observers_.Add(observer); }
    void RemoveObserver(AudioObserver* observer) { observers_.Remove(observer); }

    // The folder of the temporary files: the user's temporary folder.
    [[nodiscard]] static std::wstring TempFolder();
    // Deletes the player's temporary files in `folder` except those of
    // another process that still runs (another copy may be playing one).
    static void RemoveStaleFiles(const std::wstring& folder);

private:
    struct Playback {
        utils::ComPtr<IGraphBuilder> graph;
        utils::ComPtr<IMediaControl> control;
        utils::ComPtr<IMediaEventEx> events;
        std::wstring file;
    };

    [[nodiscard]] bool WriteTempFile(const std::string& bytes, std::wstring& path);
    [[nodiscard]] bool BuildGraph(Playback& playback) const;
    // Stops the current playback; with `only` just when that is its event interface.
    void StopPlayback(IMediaEventEx* only);
    // Stops and releases a playback taken out of the player, then deletes its file.
    void Release(Playback& playback);
    void DeleteFileOrKeepForLater(const std::wstring& path);
    // Tells observers now on the user-interface thread, or hands the news to it.
    void Announce();
    void DeliverPending();

    HWND notifyWindow_; // not owned
    DWORD uiThread_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    // Guarded by lock_:
    Playback current_;
    bool closed_ = false;
    std::deque<bool> pending_;            // what observers are still to hear: true started, false stopped
    std::vector<std::wstring> leftovers_; // files that could not be deleted yet
    std::atomic<unsigned> fileNumber_{0};
    locale::ObserverList<AudioObserver> observers_;
};

// The installed player, or null before Install and after Shutdown.
[[nodiscard]] AudioPlayer* GetAudioPlayer();

} // namespace audio
