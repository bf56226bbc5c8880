#include "audio/AudioPlayer.h"

#include <cwchar>
#include <utility>

#include "services/AudioHandOff.h"
#include "services/SettingsCopy.h"
#include "utils/SrwLock.h"
#include "utils/UniqueHandle.h"

namespace audio {
namespace {

std::atomic<AudioPlayer*> installedPlayer{nullptr};

bool PlayWithInstalledPlayer(const std::wstring& url) {
    AudioPlayer* player = installedPlayer.load();
    return player != nullptr && player->PlayAudio(url);
}

// The reply to a GET of an http or https address, when it is a 200 within the caps.
bool Download(const std::wstring& url, std::string& bytes) {
    const std::size_t scheme = url.find(L"://");
    if (scheme == std::wstring::npos) {
        return false;
    }
    const std::size_t pathStart = url.find(L'/', scheme + 3);
    const std::wstring host = url.substr(0, pathStart);
    const std::wstring path = pathStart == std::wstring::npos ? L"/" : url.substr(pathStart);
    net::HttpClient client;
    // The connection the services use: the user's proxy and time-out.
    client.Configure(services::GetSettingsCopy().connection);
    return client.Open(host) && client.SendRequest(nullptr, path, nullptr, nullptr, 0) &&
           client.ReadOkReplyBytes(bytes) == net::ReplyResult::Ok;
}

// Whether a process other than this one runs with that id: its files may be
// in use. A crashed run's id taken by another program keeps the file only
// until that program ends.
bool IsOtherRunningProcess(DWORD pid) {
    if (pid == GetCurrentProcessId()) {
        return false;
    }
    const utils::UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process) {
        // Refused rather than absent: the process exists.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    DWORD exitCode = 0;
    return GetExitCodeProcess(process.Get(), &exitCode) && exitCode == STILL_ACTIVE;
}

// The process id in a temporary file's name, when the name is one of ours.
bool PidOfTempFile(const wchar_t* name, DWORD& pid) {
    const std::size_t prefixLength = wcslen(AudioPlayer::kTempFilePrefix);
    if (_wcsnicmp(name, AudioPlayer::kTempFilePrefix, prefixLength) != 0) {
        return false;
    }
    const wchar_t* digits = name + prefixLength;
    wchar_t* end = nullptr;
    const unsigned long value = wcstoul(digits, &end, 10);
    if (end == digits || *end != L'-') {
        return false;
    }
    pid = static_cast<DWORD>(value);
    return true;
}

} // namespace

AudioPlayer::AudioPlayer(HWND notifyWindow) : notifyWindow_(notifyWindow), uiThread_(GetCurrentThreadId()) {}

AudioPlayer::~AudioPlayer() {
    Shutdown();
}

std::wstring AudioPlayer::TempFolder() {
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) {
        return std::wstring();
    }
    return std::wstring(folder, length);
}

void AudioPlayer::RemoveStaleFiles(const std::wstring& folder) {
    if (folder.empty()) {
        return;
    }
    std::wstring base = folder;
    if (base.back() != L'\\' && base.back() != L'/') {
        base += L'\\';
    }
    const std::wstring pattern = base + kTempFilePrefix + L"*" + kTempFileExtension;
    WIN32_FIND_DATAW found{};
    const utils::UniqueFind search(FindFirstFileW(pattern.c_str(), &found));
    if (!search) {
        return;
    }
    do {
        DWORD pid = 0;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && PidOfTempFile(found.cFileName, pid) &&
            !IsOtherRunningProcess(pid)) {
            static_cast<void>(DeleteFileW((base + found.cFileName).c_str()));
        }
    } while (FindNextFileW(search.Get(), &found));
}

void AudioPlayer::Install() {
    RemoveStaleFiles(TempFolder());
    installedPlayer.store(this);
    services::SetUrlPlayer(&PlayWithInstalledPlayer);
}

void AudioPlayer::Shutdown() {
    {
        utils::ExclusiveLock hold(lock_);
        if (closed_) {
            return;
        }
        closed_ = true;
    }
    AudioPlayer* self = this;
    if (installedPlayer.compare_exchange_strong(self, nullptr)) {
        services::SetUrlPlayer(nullptr);
    }
    StopPlayback(nullptr);
    std::vector<std::wstring> leftovers;
    {
        utils::ExclusiveLock hold(lock_);
        leftovers.swap(leftovers_);
        pending_.clear();
    }
    for (const std::wstring& path : leftovers) {
        static_cast<void>(DeleteFileW(path.c_str()));
    }
}

bool AudioPlayer::WriteTempFile(const std::string& bytes, std::wstring& path) {
    path.clear();
    const std::wstring folder = TempFolder();
    if (folder.empty() || bytes.size() > kMaxAudioBytes) {
        return false;
    }
    // The name carries nothing of the user's text; a name still taken by a
    // leftover is skipped.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring candidate = folder + kTempFilePrefix + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                       std::to_wstring(++fileNumber_) + kTempFileExtension;
        utils::UniqueFile file(
            CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr));
        if (!file) {
            if (GetLastError() == ERROR_FILE_EXISTS) {
                continue;
            }
            return false;
        }
        DWORD written = 0;
        const bool ok = WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                        written == bytes.size();
        file.Reset();
        if (!ok) {
            static_cast<void>(DeleteFileW(candidate.c_str()));
            return false;
        }
        path = candidate;
        return true;
    }
    return false;
}

bool AudioPlayer::BuildGraph(Playback& playback) const {
    // mingw declares no __uuidof for every DirectShow interface: the ids are named.
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IGraphBuilder, reinterpret_cast<void**>(playback.graph.Put()))) ||
        FAILED(playback.graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(playback.control.Put()))) ||
        FAILED(playback.graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(playback.events.Put()))) ||
        FAILED(playback.events->SetNotifyWindow(reinterpret_cast<OAHWND>(notifyWindow_), audio::UWM_AUDIO_EVENT, 0)) ||
        FAILED(playback.graph->RenderFile(playback.file.c_str(), nullptr)) || FAILED(playback.control->Run())) {
        return false;
    }
    return true;
}

bool AudioPlayer::PlayAudio(const std::wstring& url) {
    // One playback at a time: a new one replaces the old.
    StopAudio();
    {
        utils::ExclusiveLock hold(lock_);
        if (closed_) {
            return false;
        }
    }
    // The worker has no apartment of its own; this joins the program's.
    const utils::ComApartment com(COINIT_MULTITHREADED);
    // The download runs without the lock, so that a stop on the user-interface thread never waits for it.
    Playback next;
    std::string bytes;
    const bool ready = Download(url, bytes) && WriteTempFile(bytes, next.file) && BuildGraph(next);
    bytes.clear();
    if (!ready) {
        Release(next);
        return false;
    }
    bool installed = false;
    {
        utils::ExclusiveLock hold(lock_);
        // A shutdown meanwhile, or a playback that came first, wins.
        if (!closed_ && !current_.control) {
            current_ = std::move(next);
            pending_.push_back(true);
            installed = true;
        }
    }
    if (!installed) {
        Release(next);
        return false;
    }
    // The graph may have posted its events before it was current: its
    // notification found nothing to drain, so the queue is woken once more.
    if (notifyWindow_ != nullptr) {
        PostMessageW(notifyWindow_, audio::UWM_AUDIO_EVENT, 0, 0);
    }
    Announce();
    return true;
}

void AudioPlayer::StopAudio() {
    StopPlayback(nullptr);
}

void AudioPlayer::StopPlayback(IMediaEventEx* only) {
    Playback old;
    {
        utils::ExclusiveLock hold(lock_);
        if (only != nullptr && current_.events.Get() != only) {
            return;
        }
        old = std::move(current_);
        current_ = Playback();
        if (old.control) {
            pending_.push_back(false);
        }
    }
    const bool told = static_cast<bool>(old.control);
    // Outside the lock: stopping waits for the graph's threads.
    Release(old);
    if (told) {
        Announce();
    }
}

void AudioPlayer::Release(Playback& playback) {
    if (playback.control) {
        static_cast<void>(playback.control->Stop());
    }
    if (playback.events) {
        static_cast<void>(playback.events->SetNotifyWindow(0, 0, 0));
    }
    playback.events.Reset();
    playback.control.Reset();
    playback.graph.Reset();
    if (!playback.file.empty()) {
        DeleteFileOrKeepForLater(playback.file);
        playback.file.clear();
    }
}

void AudioPlayer::DeleteFileOrKeepForLater(const std::wstring& path) {
    std::vector<std::wstring> retry;
    {
        utils::ExclusiveLock hold(lock_);
        retry.swap(leftovers_);
    }
    retry.push_back(path);
    std::vector<std::wstring> kept;
    for (const std::wstring& file : retry) {
        if (!DeleteFileW(file.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) {
            kept.push_back(file);
        }
    }
    if (!kept.empty()) {
        utils::ExclusiveLock hold(lock_);
        leftovers_.insert(leftovers_.end(), kept.begin(), kept.end());
    }
}

bool AudioPlayer::IsAudioPlaying() {
    utils::ComPtr<IMediaControl> control;
    {
        utils::ExclusiveLock hold(lock_);
        control.Assign(current_.control.Get());
    }
    if (!control) {
        return false;
    }
    OAFilterState state = State_Stopped;
    return SUCCEEDED(control->GetState(0, &state)) && state != State_Stopped;
}

bool AudioPlayer::StopAudioIfPlaying() {
    if (!IsAudioPlaying()) {
        return false;
    }
    StopAudio();
    return true;
}

void AudioPlayer::HandleAudioEvents() {
    for (;;) {
        utils::ComPtr<IMediaEventEx> events;
        {
            utils::ExclusiveLock hold(lock_);
            events.Assign(current_.events.Get());
        }
        long code = 0;
        LONG_PTR first = 0;
        LONG_PTR second = 0;
        if (!events || events->GetEvent(&code, &first, &second, 1) != S_OK) {
            break;
        }
        // Freed whatever the event does to the playback: the parameters belong to this event.
        static_cast<void>(events->FreeEventParams(code, first, second));
        if (code == EC_COMPLETE || code == EC_USERABORT || code == EC_ERRORABORT) {
            // Only if the event's graph is still the current one.
            StopPlayback(events.Get());
        }
    }
    DeliverPending();
}

void AudioPlayer::Announce() {
    if (GetCurrentThreadId() == uiThread_) {
        DeliverPending();
    } else if (notifyWindow_ != nullptr) {
        PostMessageW(notifyWindow_, audio::UWM_AUDIO_EVENT, 0, 0);
    }
}

void AudioPlayer::DeliverPending() {
    if (GetCurrentThreadId() != uiThread_) {
        return;
    }
    for (;;) {
        bool started = false;
        {
            utils::ExclusiveLock hold(lock_);
            if (pending_.empty()) {
                return;
            }
            started = pending_.front();
            pending_.pop_front();
        }
        // Without the lock: an observer may stop the audio from its handler.
        observers_.Notify([started](AudioObserver* observer) {
            if (started) {
                observer->OnAudioStarted();
            } else {
                observer->OnAudioStopped();
            }
        });
    }
}

AudioPlayer* GetAudioPlayer() {
    return installedPlayer.load();
}

} // namespace audio
