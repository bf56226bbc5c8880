/*
 * Plays WAV replies of a local fake HTTP server through AudioPlayer on a real sound device and
 * checks what its observer is told, on which thread, and which temporary files remain. Events
 * reach the notify window as UWM_AUDIO_EVENT messages; its procedure calls HandleAudioEvents, and
 * the player then tells the observer. The test thread owns that window, so a test that waits for
 * the end of a playback has to pump messages through PumpUntil. The fixture sets up the connection
 * before a test and expects no temporary file of this process after it.
 */
#include "audio/AudioPlayer.h"
#include "services/AudioHandOff.h"
#include "services/SettingsCopy.h"
#include "support/FakeHttpServer.h"
#include "support/ServiceFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <mmsystem.h>
#include <process.h>
#include <tlhelp32.h>

#include <cstdint>
#include <string>
#include <vector>

using audio::AudioPlayer;
using testing_support::FakeHttpServer;
using testing_support::FakeReply;

namespace {

// A mono 16-bit PCM WAV of `milliseconds` of a quiet tone.
std::string MakeWav(unsigned milliseconds) {
    // The sizes follow from the rate: 400 ms give 8000 * 400 / 1000 = 3200 samples and 6400 data
    // bytes. The product is taken in 32 bits before the division, so lengths above about 536000 ms
    // would wrap.
    constexpr uint32_t kRate = 8000;
    const uint32_t samples = kRate * milliseconds / 1000;
    const uint32_t dataBytes = samples * 2;
    std::string wav;
    auto put32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    auto put16 = [&wav](uint16_t v) {
        wav.push_back(static_cast<char>(v & 0xFF));
        wav.push_back(static_cast<char>(v >> 8));
    };
    wav += "RIFF";
    // The RIFF size leaves out its own eight-byte header: 4 bytes for WAVE, 24 for the fmt chunk
    // and 8 for the data header make 36, so 400 ms give 6436.
    put32(36 + dataBytes);
    wav += "WAVEfmt ";
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    wav += "data";
    put32(dataBytes);
    for (uint32_t i = 0; i < samples; ++i) {
        // The sign flips after ten samples, so a period is 20 samples and the tone is 8000 / 20 =
        // 400 Hz. The cast keeps the two's complement bits of -800, which put16 then splits.
        put16(static_cast<uint16_t>((i / 10) % 2 == 0 ? 800 : -800));
    }
    return wav;
}

FakeReply Audio(unsigned milliseconds) {
    FakeReply reply;
    reply.body = MakeWav(milliseconds);
    reply.headers = {{"Content-Type", "audio/wav"}};
    return reply;
}

// What the observer was told, and on which thread.
class RecordingObserver : public audio::AudioObserver {
public:
    void OnAudioStarted() override { Record("started"); }
    void OnAudioStopped() override { Record("stopped"); }

    std::vector<std::string> events;
    std::vector<DWORD> threads;

private:
    void Record(const char* what) {
        events.push_back(what);
        threads.push_back(GetCurrentThreadId());
    }
};

// A message-only window that answers UWM_AUDIO_EVENT as the application window does.
class NotifyWindow {
public:
    NotifyWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &NotifyWindow::Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"AudioPlayerTestNotify";
        // The class stays registered after the first window, so later registrations in the same
        // process fail. The result is not needed, because creating a window by class name still
        // works.
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    }
    ~NotifyWindow() { DestroyWindow(window_); }
    NotifyWindow(const NotifyWindow&) = delete;
    NotifyWindow& operator=(const NotifyWindow&) = delete;

    HWND Get() const { return window_; }
    void Serve(AudioPlayer* player) { SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(player)); }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == audio::UWM_AUDIO_EVENT) {
            if (auto* player = reinterpret_cast<AudioPlayer*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
                player->HandleAudioEvents();
            }
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
};

// Pumps this thread's messages until `condition` holds or `milliseconds` pass.
template <typename F> bool PumpUntil(F condition, DWORD milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    // The condition comes before the deadline, so one that already holds succeeds without pumping.
    // A condition that stays false turns the call into a plain pump for the given time.
    while (!condition()) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Sleeps until a message arrives, but at most 20 ms, so that a condition that changes
        // without a message is still noticed soon.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return true;
}

// The temporary audio files of this process.
std::vector<std::wstring> OurTempFiles() {
    // The folder is joined without a separator, so TempFolder() has to end in one. The dash after
    // the process id keeps id 12 from matching the files of id 123.
    const std::wstring pattern = AudioPlayer::TempFolder() + AudioPlayer::kTempFilePrefix +
                                 std::to_wstring(GetCurrentProcessId()) + L"-*" + AudioPlayer::kTempFileExtension;
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            names.push_back(found.cFileName);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    return names;
}

constexpr DWORD kPlayWait = 15000;

class AudioPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(waveOutGetNumDevs(), 0u) << "no audio device: start a sound server (scripts/test starts a null sink)";
        ASSERT_TRUE(server.Start());
        // Resets the connection to defaults without a proxy, so requests go straight to the local
        // server whatever the settings held before.
        services::SettingsCopy values = services::GetSettingsCopy();
        values.connection = net::ConnectionSettings{};
        values.connection.proxyType = net::ProxyType::Direct;
        services::SetSettingsCopy(values);
        notify.Serve(&player);
        player.AddObserver(&observer);
    }

    void TearDown() override {
        // The observer leaves first, so the stop of a playback still running is not recorded.
        // Shutdown may have run already in the test body and has to bear a second call.
        player.RemoveObserver(&observer);
        player.Shutdown();
        EXPECT_TRUE(OurTempFiles().empty());
    }

    std::wstring Url(const std::wstring& path) const { return L"http://" + server.Host() + path; }

    bool WaitForEvents(std::vector<std::string> expected) {
        return PumpUntil([&] { return observer.events == expected; }, kPlayWait);
    }

    testing_support::SettingsCopyGuard settingsGuard;
    FakeHttpServer server;
    NotifyWindow notify;
    // Declaration order matters: the window exists before the player that takes its handle and, as
    // members are destroyed in reverse, outlives it. The observer goes before the player, which is
    // why TearDown has to remove it.
    AudioPlayer player{notify.Get()};
    RecordingObserver observer;
};

TEST_F(AudioPlayerTest, DownloadsPlaysToTheEndAndDeletesItsFile) {
    server.SetReply("/speak", Audio(400));
    ASSERT_TRUE(player.PlayAudio(Url(L"/speak?lang=en&q=Hello%20there")));
    // The file of the playback exists while it plays, named without the text.
    const std::vector<std::wstring> files = OurTempFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].find(L"Hello"), std::wstring::npos);

    ASSERT_TRUE(WaitForEvents({"started", "stopped"})) << observer.events.size();
    EXPECT_EQ(observer.threads, (std::vector<DWORD>{GetCurrentThreadId(), GetCurrentThreadId()}));
    EXPECT_FALSE(player.IsAudioPlaying());
    EXPECT_TRUE(OurTempFiles().empty());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/speak?lang=en&q=Hello%20there");
}

TEST_F(AudioPlayerTest, WhatCannotBePlayedFailsAndTellsNoOne) {
    // The body is good audio, so the 404 status alone has to make this one fail.
    FakeReply notFound = Audio(400);
    notFound.status = 404;
    FakeReply notAudio;
    notAudio.body = "<html>not audio</html>";
    notAudio.headers = {{"Content-Type", "text/html"}};
    server.SetReply("/missing", notFound);
    server.SetReply("/page", notAudio);
    server.SetReply("/speak", Audio(400));

    // Not found, not audio, nobody listening, not http, no scheme.
    const std::wstring cases[] = {Url(L"/missing"),
                                  Url(L"/page"),
                                  L"http://127.0.0.1:1/speak",
                                  L"ftp://" + server.Host() + L"/speak",
                                  L"file:///C:/windows/win.ini",
                                  L"127.0.0.1/speak"};
    for (const std::wstring& url : cases) {
        EXPECT_FALSE(player.PlayAudio(url)) << std::string(url.begin(), url.end());
        EXPECT_FALSE(player.IsAudioPlaying());
        EXPECT_TRUE(OurTempFiles().empty());
    }
    // An event posted by a failed call would show up only once it is dispatched, so messages are
    // pumped for 300 ms before the list is checked.
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(observer.events.empty());
}

TEST_F(AudioPlayerTest, ANewPlaybackReplacesTheOldAndAStopEndsIt) {
    server.SetReply("/long", Audio(8000));
    ASSERT_TRUE(player.PlayAudio(Url(L"/long")));
    ASSERT_TRUE(player.PlayAudio(Url(L"/long")));
    // The test has pumped no messages since the calls: on the window's own thread PlayAudio tells
    // the observer before it returns, the old playback's stop ahead of the new one's start.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"started", "stopped", "started"}));
    EXPECT_EQ(OurTempFiles().size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return player.IsAudioPlaying(); }, 2000));

    EXPECT_TRUE(player.StopAudioIfPlaying());
    EXPECT_EQ(observer.events, (std::vector<std::string>{"started", "stopped", "started", "stopped"}));
    EXPECT_FALSE(player.StopAudioIfPlaying());
    EXPECT_TRUE(OurTempFiles().empty());
    // No completion of the stopped graphs comes later.
    PumpUntil([] { return false; }, 500);
    EXPECT_EQ(observer.events.size(), 4u);
}

// Lives on the test's stack, so the worker has to end before the test returns. Waiting for the
// thread also lets the test read result without a lock.
struct WorkerCall {
    AudioPlayer* player;
    std::wstring url;
    bool result = false;
};

unsigned __stdcall PlayOnWorker(void* argument) {
    auto* call = static_cast<WorkerCall*>(argument);
    call->result = call->player->PlayAudio(call->url);
    return 0;
}

TEST_F(AudioPlayerTest, PlaybackStartedOnAnotherThreadIsToldOnTheUserInterfaceThread) {
    server.SetReply("/speak", Audio(300));
    WorkerCall call{&player, Url(L"/speak")};
    // The wait for this thread dispatches nothing: a worker that sent a message to the window and
    // waited for the answer would be stuck until the time ran out.
    const auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &PlayOnWorker, &call, 0, nullptr));
    ASSERT_NE(thread, nullptr);
    // The worker's thread posts; nothing is told until this thread handles its messages.
    ASSERT_EQ(WaitForSingleObject(thread, kPlayWait), WAIT_OBJECT_0);
    CloseHandle(thread);
    ASSERT_TRUE(call.result);
    EXPECT_TRUE(observer.events.empty());

    ASSERT_TRUE(WaitForEvents({"started", "stopped"}));
    EXPECT_EQ(observer.threads, (std::vector<DWORD>{GetCurrentThreadId(), GetCurrentThreadId()}));
    EXPECT_TRUE(OurTempFiles().empty());
}

TEST_F(AudioPlayerTest, TheUsersProxyIsUsedForTheDownload) {
    server.SetReply("/speak", Audio(200));
    services::SettingsCopy values = services::GetSettingsCopy();
    values.connection.proxyType = net::ProxyType::Manual;
    values.connection.host = L"127.0.0.1";
    values.connection.port = server.Port();
    services::SetSettingsCopy(values);

    // A name under the reserved .example domain does not resolve, so the download can succeed only
    // through the proxy.
    ASSERT_TRUE(player.PlayAudio(L"http://speech.example/speak?q=1"));
    ASSERT_TRUE(WaitForEvents({"started", "stopped"}));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Through the proxy, the request names the whole address (WinInet adds the port).
    EXPECT_EQ(requests[0].target.rfind("http://speech.example", 0), 0u) << requests[0].target;
    EXPECT_EQ(requests[0].Path(), "/speak");
    EXPECT_EQ(requests[0].Query(), "q=1");
}

TEST_F(AudioPlayerTest, InstalledItPlaysTheServicesUrlsUntilShutdown) {
    server.SetReply("/long", Audio(8000));
    player.Install();
    EXPECT_EQ(audio::GetAudioPlayer(), &player);
    ASSERT_TRUE(services::PlayAudioUrl(Url(L"/long")));
    EXPECT_EQ(OurTempFiles().size(), 1u);

    player.Shutdown();
    // Shutdown tells of the stop before it returns, while the observer is still registered and
    // without the test pumping messages.
    EXPECT_EQ(observer.events, (std::vector<std::string>{"started", "stopped"}));
    EXPECT_EQ(audio::GetAudioPlayer(), nullptr);
    EXPECT_TRUE(OurTempFiles().empty());
    EXPECT_FALSE(services::PlayAudioUrl(Url(L"/long")));
    EXPECT_FALSE(player.PlayAudio(Url(L"/long")));
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A process other than this one that runs now.
DWORD OtherRunningProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    DWORD found = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more && found == 0; more = Process32NextW(snapshot, &entry)) {
        // Id 0 belongs to the system's idle process, which leaves 0 free to mean that none was
        // found.
        if (entry.th32ProcessID != 0 && entry.th32ProcessID != GetCurrentProcessId()) {
            found = entry.th32ProcessID;
        }
    }
    CloseHandle(snapshot);
    return found;
}

TEST(AudioPlayerFiles, StaleFilesOfEndedRunsAreRemovedAndOthersKept) {
    const testing_support::TempFolder folder;
    const DWORD other = OtherRunningProcess();
    ASSERT_NE(other, 0u);
    const std::wstring prefix = AudioPlayer::kTempFilePrefix;
    // The file with this process's own id is expected to go as well, so RemoveStaleFiles has to
    // run before a playback whose file must survive.
    const std::wstring ours = prefix + std::to_wstring(GetCurrentProcessId()) + L"-3.tmp";
    const std::wstring ended = prefix + L"2147483600-1.tmp";
    const std::wstring running = prefix + std::to_wstring(other) + L"-1.tmp";
    // The names to keep fail in different ways: no process id after the prefix, another name
    // altogether, another prefix with a well-formed number, and the id of a process that still
    // runs.
    const std::wstring unrelated[] = {prefix + L"notes.tmp", L"Linguarist-audio.txt", L"Other-12-1.tmp", running};
    for (const std::wstring& name : {ours, ended}) {
        ASSERT_TRUE(testing_support::WriteBytes(folder.File(name), "RIFF"));
    }
    for (const std::wstring& name : unrelated) {
        ASSERT_TRUE(testing_support::WriteBytes(folder.File(name), "keep"));
    }

    AudioPlayer::RemoveStaleFiles(folder.Path());

    std::string bytes;
    EXPECT_FALSE(testing_support::ReadBytes(folder.File(ours), bytes));
    EXPECT_FALSE(testing_support::ReadBytes(folder.File(ended), bytes));
    for (const std::wstring& name : unrelated) {
        EXPECT_TRUE(testing_support::ReadBytes(folder.File(name), bytes)) << std::string(name.begin(), name.end());
    }
}

} // namespace
