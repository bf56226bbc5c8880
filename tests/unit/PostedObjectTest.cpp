// Objects handed to a window through its queue: the receiver gets back only
// what was posted to it, once; anything else a posted parameter names (a
// number made up by another program) finds nothing; nothing is leaked.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "support/TestWindows.h"
#include "utils/PostedObject.h"

namespace {

constexpr UINT kMessage = WM_APP + 7;

struct Parcel {
    explicit Parcel(int& alive, std::wstring text) : alive(alive), text(std::move(text)) { ++alive; }
    ~Parcel() { --alive; }
    int& alive;
    std::wstring text;
};

struct OtherParcel {
    int value = 0;
};

// The wParam of the next kMessage in the window's queue, taken off it.
WPARAM NextToken(HWND window) {
    MSG message{};
    EXPECT_TRUE(PeekMessageW(&message, window, kMessage, kMessage, PM_REMOVE));
    return message.wParam;
}

TEST(PostedObject, TheReceiverTakesItsObjectBackOnceAndNothingElseFindsIt) {
    testing_support::TestWindow receiver;
    testing_support::TestWindow other;
    int alive = 0;
    ASSERT_TRUE(utils::PostOwned(receiver.Get(), kMessage, std::make_unique<Parcel>(alive, L"gato"), 42));
    const WPARAM token = NextToken(receiver.Get());
    EXPECT_EQ(alive, 1);

    // Another window, another type, made-up numbers: nothing, and the object stays for its receiver.
    EXPECT_EQ(utils::TakePosted<Parcel>(other.Get(), token), nullptr);
    EXPECT_EQ(utils::TakePosted<OtherParcel>(receiver.Get(), token), nullptr);
    for (WPARAM madeUp : {WPARAM{0}, token + 1, WPARAM{0xDEADBEEF}, ~WPARAM{0}}) {
        EXPECT_EQ(utils::TakePosted<Parcel>(receiver.Get(), madeUp), nullptr) << madeUp;
    }
    EXPECT_EQ(alive, 1);

    std::unique_ptr<Parcel> parcel = utils::TakePosted<Parcel>(receiver.Get(), token);
    ASSERT_NE(parcel, nullptr);
    EXPECT_EQ(parcel->text, L"gato");
    EXPECT_EQ(utils::TakePosted<Parcel>(receiver.Get(), token), nullptr) << "taken once";
    parcel.reset();
    EXPECT_EQ(alive, 0);
}

TEST(PostedObject, WhatIsNeverTakenIsFreed) {
    int alive = 0;
    // A window that is gone: the post fails and the object goes at once.
    HWND gone = nullptr;
    {
        testing_support::TestWindow window;
        gone = window.Get();
    }
    EXPECT_FALSE(utils::PostOwned(gone, kMessage, std::make_unique<Parcel>(alive, L"a")));
    EXPECT_EQ(alive, 0);

    // Posted but never handled before the window went.
    testing_support::TestWindow receiver;
    ASSERT_TRUE(utils::PostOwned(receiver.Get(), kMessage, std::make_unique<Parcel>(alive, L"b")));
    ASSERT_TRUE(utils::PostOwned(receiver.Get(), kMessage, std::make_unique<Parcel>(alive, L"c")));
    testing_support::TestWindow other;
    ASSERT_TRUE(utils::PostOwned(other.Get(), kMessage, std::make_unique<Parcel>(alive, L"d")));
    EXPECT_EQ(alive, 3);
    utils::DiscardPostedTo(receiver.Get());
    EXPECT_EQ(alive, 1) << "only the receiver's objects go";
    utils::DiscardPostedTo(other.Get());
    EXPECT_EQ(alive, 0);
}

} // namespace
