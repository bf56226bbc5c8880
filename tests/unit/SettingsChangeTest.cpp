// What the options store reaches the windows that subscribed, in the order
// they started, and nobody else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/options/SettingsChange.h"

namespace {

using windows::SettingsChange;
using windows::SettingsSubscription;

TEST(SettingsChange, StartedSubscriptionsHearEachChangeInTheOrderTheyStarted) {
    std::vector<std::string> heard;
    SettingsSubscription program([&](SettingsChange code, LPARAM flags) {
        heard.push_back("program " + std::to_string(code) + " " + std::to_string(flags));
    });
    SettingsSubscription window(
        [&](SettingsChange code, LPARAM) { heard.push_back("window " + std::to_string(code)); });

    windows::NotifySettingsChanged(windows::kChangeTextSize);
    EXPECT_TRUE(heard.empty()) << "nobody started";

    program.Start();
    window.Start();
    window.Start(); // twice is once
    windows::NotifySettingsChanged(windows::kChangePopupColours, windows::kPopupColoursPreview);
    EXPECT_EQ(heard, (std::vector<std::string>{"program 7 2", "window 7"}));

    // A number outside the list, as another program may send it, reaches nobody.
    heard.clear();
    windows::NotifySettingsChanged(windows::kChangeLast + 1);
    windows::NotifySettingsChanged(static_cast<WPARAM>(-1));
    EXPECT_TRUE(heard.empty());

    // A closed window hears nothing more; one that goes out of scope stops by itself.
    window.Stop();
    {
        SettingsSubscription passing([&](SettingsChange, LPARAM) { heard.push_back("passing"); });
        passing.Start();
    }
    windows::NotifySettingsChanged(windows::kChangeHotKeys);
    EXPECT_EQ(heard, (std::vector<std::string>{"program 4 0"}));
}

} // namespace
