/*
 * Tests how a second copy of the program yields to the first, waits for it or takes over, and how
 * a command line leads to an exit request. The copies are played by threads of one process that
 * compete for the same instance name, while a hidden window on the test's thread stands for the
 * running application. Requests arrive there as WM_COMMAND messages and raise file-level counters,
 * which a test reads after pumping the window's queue. The tests share those counters and the
 * window class, so they reset the counts they check and destroy their window at the end.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "app/SingleInstance.h"
#include "resource.h"
#include "support/TestThread.h"
#include "utils/UniqueHandle.h"

namespace {

using app::SingleInstance;
using testing_support::TestThread;

constexpr const wchar_t* kWindowClass = L"LinguaristSingleInstanceTestWindow";

// A name no running copy of the program uses.
std::wstring TestName() {
    // The process id keeps test runs in parallel processes apart, while all copies within one
    // process get the same name and so compete.
    return L"LinguaristTest-" + std::to_wstring(GetCurrentProcessId());
}

int g_showRequests = 0;
int g_exitRequests = 0;

// Unhandled messages must go to DefWindowProcW: WM_NCCREATE, for one, has to return TRUE or
// CreateWindowExW fails.
LRESULT CALLBACK RunningCopyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && LOWORD(wParam) == ID_SHOW_MAIN_WINDOW) {
        ++g_showRequests;
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == ID_EXIT) {
        ++g_exitRequests;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The application window of the copy that runs.
class RunningCopyWindow {
public:
    RunningCopyWindow() {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = RunningCopyProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kWindowClass;
        // Fails from the second window on, since the class stays registered for the life of the
        // process; the result is ignored because the earlier registration serves as well.
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    }
    // Must run on the thread that created the window. The exit test relies on no window of this
    // class being left over.
    ~RunningCopyWindow() { DestroyWindow(window_); }
    RunningCopyWindow(const RunningCopyWindow&) = delete;
    RunningCopyWindow& operator=(const RunningCopyWindow&) = delete;

    // Dispatches what is queued for this window, then returns the running total, which counts from
    // the test's last reset and not from the window's creation. Call it on the creating thread, as
    // PeekMessageW sees only that thread's messages.
    int ShowRequests() const {
        MSG message{};
        while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        return g_showRequests;
    }

private:
    HWND window_ = nullptr;
};

// The first copy on a thread of its own, as it would be in its own process: it takes the object,
// says so, and ends when told to.
class FirstCopy {
public:
    FirstCopy()
        : taken_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), end_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          thread_([this] {
              SingleInstance first(TestName());
              ran_ = first.TakeTurn(kWindowClass, 0);
              SetEvent(taken_.Get());
              // Keeps `first` alive, and with it the hold on the name, until End() is called.
              WaitForSingleObject(end_.Get(), INFINITE);
          }) {
        // Once this returns, ran_ has been written, so Ran() needs no lock.
        WaitForSingleObject(taken_.Get(), INFINITE);
    }
    ~FirstCopy() { End(); }
    FirstCopy(const FirstCopy&) = delete;
    FirstCopy& operator=(const FirstCopy&) = delete;

    bool Ran() const { return ran_; }
    // Runs again from the destructor when a test has already called it, so both steps must
    // tolerate repetition.
    void End() {
        SetEvent(end_.Get());
        thread_.Join();
    }

private:
    utils::UniqueKernelHandle taken_;
    utils::UniqueKernelHandle end_;
    bool ran_ = false;
    // Declared last because the thread starts during construction and uses both events and ran_,
    // which must be initialised before it.
    TestThread thread_;
};

TEST(SingleInstance, TheSecondCopyHandsOverToTheWindowOfTheFirst) {
    g_showRequests = 0;
    FirstCopy first;
    ASSERT_TRUE(first.Ran());
    RunningCopyWindow window;
    SingleInstance second(TestName());
    EXPECT_FALSE(second.TakeTurn(kWindowClass, 5000));
    EXPECT_EQ(window.ShowRequests(), 1) << "the first copy is asked to show its main window";
}

TEST(SingleInstance, ACopyStartedWhileTheFirstHasNoWindowYetWaitsForIt) {
    g_showRequests = 0;
    FirstCopy first;
    const ULONGLONG start = GetTickCount64();
    SingleInstance second(TestName());
    // The window comes 300 ms later, as a first copy that is still starting makes it.
    bool ran = true;
    {
        TestThread asker([&] { ran = second.TakeTurn(kWindowClass, 5000); });
        Sleep(300);
        RunningCopyWindow window;
        asker.Join();
        EXPECT_EQ(window.ShowRequests(), 1);
    }
    EXPECT_FALSE(ran);
    // The window appears after about 300 ms; the 50 ms of slack allows for the coarse tick of
    // GetTickCount64.
    EXPECT_GE(GetTickCount64() - start, 250u);
}

TEST(SingleInstance, ACopyStartedWhileTheFirstEndsRunsOnceItHasEnded) {
    g_showRequests = 0;
    FirstCopy first;
    SingleInstance second(TestName());
    bool ran = false;
    TestThread asker([&] { ran = second.TakeTurn(kWindowClass, 5000); });
    // Gives the asker time to be waiting already when the first copy ends.
    Sleep(200);
    first.End();
    asker.Join();
    EXPECT_TRUE(ran);
}

TEST(SingleInstance, ACopyGivesUpInTimeWhenTheFirstNeitherShowsAWindowNorEnds) {
    FirstCopy first;
    SingleInstance third(TestName());
    const ULONGLONG start = GetTickCount64();
    bool thirdRan = true;
    TestThread late([&] { thirdRan = third.TakeTurn(kWindowClass, 300); });
    late.Join();
    EXPECT_FALSE(thirdRan);
    EXPECT_GE(GetTickCount64() - start, 250u);
}

TEST(SingleInstance, TwoCopiesStartedAtOnceNeverBothRun) {
    for (int round = 0; round < 20; ++round) {
        // Manual reset, so a single SetEvent releases both threads.
        HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const utils::UniqueKernelHandle goOwner(go);
        int running = 0;
        auto copy = [&] {
            WaitForSingleObject(go, INFINITE);
            SingleInstance instance(TestName());
            if (instance.TakeTurn(kWindowClass, 0)) {
                InterlockedIncrement(reinterpret_cast<volatile LONG*>(&running));
                // Holds the name while the other copy tries with a zero timeout; without the
                // pause, the winner could finish first and both would run in turn.
                Sleep(50);
            }
        };
        TestThread a(copy);
        TestThread b(copy);
        SetEvent(go);
        a.Join();
        b.Join();
        EXPECT_EQ(running, 1) << "round " << round;
    }
}

TEST(SingleInstance, OnlyTheExitArgumentAsksTheRunningCopyToEnd) {
    // The first token is the program's name, so a lone "/exit" doesn't count. After it, "/exit" in
    // any letter case must be the only argument: blanks around it are accepted, but "/exit now" is
    // not.
    const struct {
        const wchar_t* commandLine;
        bool exits;
    } cases[] = {
        {L"Linguarist.exe /exit", true},
        {L"\"C:\\Program Files\\Linguarist\\Linguarist.exe\"  /EXIT ", true},
        {L"Linguarist.exe\t/Exit", true},
        {L"Linguarist.exe", false},
        {L"\"C:\\a b\\Linguarist.exe\"", false},
        {L"Linguarist.exe /exit now", false},
        {L"Linguarist.exe /exits", false},
        {L"Linguarist.exe exit", false},
        {L"/exit", false}, // the program's own name
        {L"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::AsksToExit(c.commandLine), c.exits) << testing::PrintToString(std::wstring(c.commandLine));
    }
}

TEST(SingleInstance, TheExitRequestReachesTheRunningCopy) {
    EXPECT_FALSE(app::AskRunningCopyToExit(kWindowClass)) << "no copy runs";
    g_exitRequests = 0;
    RunningCopyWindow window;
    EXPECT_TRUE(app::AskRunningCopyToExit(kWindowClass));
    // Called only to pump the queue, so that the exit request reaches RunningCopyProc; the
    // returned count is of no interest.
    window.ShowRequests();
    EXPECT_EQ(g_exitRequests, 1);
}

} // namespace
