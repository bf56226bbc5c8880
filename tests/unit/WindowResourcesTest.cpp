// The windows the application window keeps for the whole run are made anew at every opening:
// whatever one opening keeps adds up, so closing must give back every drawing object.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>

#include "controls/RichEditCtrl.h"
#include "support/FakeRequests.h"
#include "support/GdiObjects.h"
#include "support/TestWindows.h"
#include "windows/history/HistoryWindow.h"
#include "windows/main/MainWindow.h"
#include "windows/options/OptionsWindow.h"

namespace {

class WindowResourcesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(controls::RichEditCtrl::LoadLibrary()); }

    // Opens the window, lets it finish what it posted to itself, and closes it as its close box does.
    static void OpenAndClose(const std::function<HWND()>& open) {
        HWND window = open();
        ASSERT_NE(window, nullptr);
        testing_support::PumpMessages();
        // Without a window manager Wine takes seconds to destroy a visible window.
        ShowWindow(window, SW_HIDE);
        SendMessageW(window, WM_CLOSE, 0, 0);
        testing_support::PumpMessages();
        ASSERT_FALSE(IsWindow(window));
    }

    testing_support::TestWindow owner;
    testing_support::FakeRequests requests;
    windows::MainWindow main{requests};
    windows::OptionsWindow options;
    windows::HistoryWindow history{requests, [](const services::TranslateData&) {}};
};

TEST_F(WindowResourcesTest, ClosingGivesBackEveryDrawingObjectTheOpeningTook) {
    const struct {
        const char* name;
        std::function<HWND()> open;
    } windowsToOpen[] = {
        {"main window",
         [this] {
             main.ShowMainWindow(owner.Get());
             return main.Handle();
         }},
        {"options",
         [this] {
             options.ShowOptionsWindow(owner.Get());
             return options.Handle();
         }},
        {"history",
         [this] {
             history.ShowHistoryWindow(owner.Get());
             return history.Handle();
         }},
    };
    for (const auto& window : windowsToOpen) {
        SCOPED_TRACE(window.name);
        // The first openings make what later ones reuse: the flag images and the fonts of the run, and the
        // device contexts Wine keeps for windows.
        for (int opening = 0; opening < 2; ++opening) {
            OpenAndClose(window.open);
        }
        const size_t before = testing_support::CountGdiObjects();
        ASSERT_GT(before, 0u);
        for (int opening = 0; opening < 2; ++opening) {
            OpenAndClose(window.open);
        }
        EXPECT_EQ(testing_support::CountGdiObjects(), before);
    }
}

} // namespace
