#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "app/TrayIcon.h"
#include "resource.h"
#include "settings/Settings.h"
#include "support/TestWindows.h"

namespace {

using app::TrayIcon;

// The notification area as the icon sees it: refuses the first `refusals` adds, as a shell that
// does not exist yet does, and logs what it was asked.
struct ShellStub {
    int refusals = 0;
    std::vector<std::wstring> log;
    bool shown = false;
    // The tooltip of the last add or change.
    std::wstring tip;

    TrayIcon::Notify Function() {
        return [this](DWORD message, NOTIFYICONDATAW* data) -> BOOL {
            if (message == NIM_ADD || message == NIM_MODIFY) {
                tip = data->szTip;
            }
            switch (message) {
            case NIM_ADD:
                if (refusals > 0) {
                    --refusals;
                    log.push_back(L"refused");
                    return FALSE;
                }
                log.push_back(L"added");
                shown = true;
                return TRUE;
            case NIM_DELETE:
                shown = false;
                return TRUE;
            default:
                return TRUE;
            }
        };
    }
};

// Pumps the window's timers until `done` or the time is up.
template <typename Condition> bool PumpUntil(Condition done, DWORD timeoutMs) {
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!done()) {
        if (GetTickCount64() >= deadline) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    }
    return true;
}

// The application window's part: its timer goes to the icon.
class TrayWindow : public testing_support::TestWindow {
public:
    explicit TrayWindow(TrayIcon& icon) : icon_(icon) {
        SetWindowSubclass(Get(), &TrayWindow::Proc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    ~TrayWindow() { RemoveWindowSubclass(Get(), &TrayWindow::Proc, 1); }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
        if (message == WM_TIMER && reinterpret_cast<TrayWindow*>(self)->icon_.OnTimer(wParam)) {
            return 0;
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }
    TrayIcon& icon_;
};

TEST(TrayIcon, AnAddTheShellRefusesIsTriedAgainUntilItIsThere) {
    ShellStub shell;
    shell.refusals = 3;
    TrayIcon icon(shell.Function(), {50, 5000});
    TrayWindow window(icon);
    EXPECT_FALSE(icon.Add(window.Get(), false));
    ASSERT_TRUE(PumpUntil([&] { return icon.IsAdded(); }, 3000));
    EXPECT_EQ(shell.log, (std::vector<std::wstring>{L"refused", L"refused", L"refused", L"added"}));
    EXPECT_TRUE(shell.shown);
    // Once there, nothing more is tried.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(shell.log.size(), 4u);
}

TEST(TrayIcon, RetriesEndAfterTheirTimeAndTheShellsAnnouncementAddsTheIcon) {
    ShellStub shell;
    shell.refusals = 1000;
    TrayIcon icon(shell.Function(), {50, 300});
    TrayWindow window(icon);
    EXPECT_FALSE(icon.Add(window.Get(), false));
    PumpUntil([] { return false; }, 800);
    const size_t tries = shell.log.size();
    EXPECT_GE(tries, 3u);
    EXPECT_LE(tries, 9u) << "about one try every 50 ms for 300 ms";
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(shell.log.size(), tries) << "no try after the retry time";

    // The notification area comes (TaskbarCreated): the icon is added then, whatever came before.
    shell.refusals = 0;
    icon.OnShellStarted();
    EXPECT_TRUE(icon.IsAdded());
    EXPECT_TRUE(shell.shown);

    // A removed icon is not brought back by the shell.
    icon.Remove();
    icon.OnShellStarted();
    EXPECT_FALSE(icon.IsAdded());
    EXPECT_FALSE(shell.shown);
}

TEST(TrayIcon, TheShellsAnnouncementBeforeAnyAddAddsNothing) {
    ShellStub shell;
    TrayIcon icon(shell.Function(), {50, 300});
    icon.OnShellStarted();
    EXPECT_TRUE(shell.log.empty()) << "before the services are loaded there is no icon to show";
}

TEST(TrayIcon, TheTooltipNamesThePopupHotKeyAndWhetherMouseModeIsOn) {
    settings::Settings& settings = settings::GetSettings();
    const settings::Settings saved = settings;
    settings.enableHotKeys = true;
    settings.hotKeyPopupWindow = 0x200 | 'Q';
    // The key names as the options' hot-key fields write them, in the built-in English texts.
    ShellStub shell;
    TrayIcon icon(shell.Function(), {50, 300});
    TrayWindow window(icon);
    ASSERT_TRUE(icon.Add(window.Get(), false));
    EXPECT_EQ(shell.tip, L"Linguarist\nTranslate: Ctrl+Q\nMouse mode: off");
    icon.Update(true);
    EXPECT_EQ(shell.tip, L"Linguarist\nTranslate: Ctrl+Q\nMouse mode: on");

    // Another popup hot key, then none while the hot keys are off.
    settings.hotKeyPopupWindow = 0x600 | 'T';
    icon.Update(true);
    EXPECT_EQ(shell.tip, L"Linguarist\nTranslate: Ctrl+Shift+T\nMouse mode: on");
    settings.enableHotKeys = false;
    icon.Update(false);
    EXPECT_EQ(shell.tip, L"Linguarist\nTranslate: None\nMouse mode: off");
    settings = saved;
}

bool Checked(HMENU menu, UINT id) {
    return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
}

TEST(TrayMenu, MouseModesOnItemIsAtTheTopOfItsSubMenuAndCheckedWhileMouseModeIsOn) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        HMENU bar = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU));
        ASSERT_NE(bar, nullptr);
        HMENU menu = GetSubMenu(bar, 0);
        settings::Settings settings;
        settings.mouseModeOn = on;
        settings.mouseMode = settings::MouseMode::ShowTranslation;
        app::PrepareTrayMenu(menu, settings);
        HMENU mouseMode = GetSubMenu(menu, 3);
        ASSERT_NE(mouseMode, nullptr);
        EXPECT_EQ(GetMenuItemID(mouseMode, 0), static_cast<UINT>(ID_MOUSE_MODE_ON));
        wchar_t text[32] = {};
        GetMenuStringW(mouseMode, ID_MOUSE_MODE_ON, text, static_cast<int>(std::size(text)), MF_BYCOMMAND);
        EXPECT_STREQ(text, L"On");
        EXPECT_EQ(Checked(mouseMode, ID_MOUSE_MODE_ON), on);
        // The way of answering keeps its own mark, whether mouse mode is on or not.
        EXPECT_TRUE(Checked(mouseMode, ID_MOUSE_MODE_SHOW_TRANSLATION));
        EXPECT_FALSE(Checked(mouseMode, ID_MOUSE_MODE_SHOW_ICON));
        DestroyMenu(bar);
    }
}

} // namespace
