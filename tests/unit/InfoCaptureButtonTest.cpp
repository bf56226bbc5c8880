/*
 * Presses a cross-hair button with window messages and drags it over a second window, so that the
 * tests start with the mouse captured and that window framed. They then end the capture in two
 * ways, by releasing the button and by letting another window take the capture, and expect the
 * button to forget the framed window in both. The messages are sent, not posted, so they have been
 * handled by the next statement.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "support/TestWindows.h"
#include "windows/options/InfoCaptureButton.h"

namespace {

using testing_support::TestWindow;

// The exception editor's cross-hair, pressed and dragged over another window.
class InfoCaptureButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        ShowWindow(dialog_.Get(), SW_SHOWNA);
        ShowWindow(target_.Get(), SW_SHOWNA);
        ASSERT_TRUE(button_.Attach(dialog_.AddChild(L"BUTTON", WS_CHILD | WS_VISIBLE, {10, 10, 40, 40})));
        SendMessageW(button_.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        ASSERT_TRUE(button_.IsCapturing());
        ASSERT_EQ(GetCapture(), button_.Handle());
        // Over the other window: it is framed.
        SetCursorPos(700, 500);
        // The message carries position 0, so the framed window has to come from the real cursor,
        // which was put in the middle of the target.
        SendMessageW(button_.Handle(), WM_MOUSEMOVE, MK_LBUTTON, 0);
        ASSERT_EQ(button_.Highlighted(), target_.Get());
    }
    void TearDown() override {
        ShowWindow(target_.Get(), SW_HIDE);
        ShowWindow(dialog_.Get(), SW_HIDE);
    }

    TestWindow dialog_{TestWindow::Options{0, WS_POPUP, 0, {50, 50, 250, 250}}};
    TestWindow target_{TestWindow::Options{0, WS_POPUP, 0, {600, 400, 800, 600}}};
    windows::InfoCaptureButton button_;
};

TEST_F(InfoCaptureButtonTest, TheReleaseEndsTheCaptureAndErasesTheFrame) {
    SendMessageW(button_.Handle(), WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(button_.IsCapturing());
    EXPECT_EQ(button_.Highlighted(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InfoCaptureButtonTest, ACaptureTakenAwayEndsItAndErasesTheFrame) {
    // As Alt+Tab or another window's capture does: no release will come.
    SetCapture(target_.Get());
    EXPECT_FALSE(button_.IsCapturing());
    EXPECT_EQ(button_.Highlighted(), nullptr);
    EXPECT_EQ(GetCapture(), target_.Get()) << "the capture the other window took is left to it";
    SendMessageW(button_.Handle(), WM_MOUSEMOVE, MK_LBUTTON, 0);
    EXPECT_EQ(button_.Highlighted(), nullptr) << "the cross-hair frames nothing more";
    // The target still holds the capture here; later tests need it free.
    ReleaseCapture();
}

} // namespace
