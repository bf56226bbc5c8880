/*
 * Checks the order and the stopping rule for message filters, and that a filter may be
 * unregistered while a message is being offered. The test filters append their letter to one
 * string, so after a call to OfferToMessageFilters the string shows who was asked and in what
 * order. Registration goes through free functions, not through an object the tests own, so the
 * filters take themselves out again when destroyed.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ui/MessageFilter.h"

namespace {

// Records its name in a shared log; consumes messages when told to, and may
// unregister another filter (or itself) while it runs.
class LoggingFilter : public ui::MessageFilter {
public:
    LoggingFilter(char name, std::string& log) : name_(name), log_(log) {}
    // The registered address is that of a local in a test; left behind, it would let a later test
    // offer messages to a dead object.
    ~LoggingFilter() override { ui::UnregisterMessageFilter(this); }

    bool FilterMessage(MSG& message, HACCEL accelerators) override {
        log_ += name_;
        lastAccelerators = accelerators;
        if (unregisterOnCall != nullptr) {
            ui::UnregisterMessageFilter(unregisterOnCall);
        }
        return consume && message.message == WM_KEYDOWN;
    }

    bool consume = false;
    MessageFilter* unregisterOnCall = nullptr;
    HACCEL lastAccelerators = nullptr;

private:
    char name_;
    std::string& log_;
};

MSG KeyDown() {
    MSG message{};
    message.message = WM_KEYDOWN;
    return message;
}

TEST(MessageFilterTest, MostRecentFirstAndFirstConsumerStops) {
    std::string log;
    LoggingFilter a('a', log), b('b', log), c('c', log);
    ui::RegisterMessageFilter(&a);
    ui::RegisterMessageFilter(&b);
    ui::RegisterMessageFilter(&c);
    ui::RegisterMessageFilter(&a); // already there: kept once, in its place

    MSG message = KeyDown();
    const HACCEL table = reinterpret_cast<HACCEL>(0x1234);
    EXPECT_FALSE(ui::OfferToMessageFilters(message, table));
    EXPECT_EQ(log, "cba");
    EXPECT_EQ(a.lastAccelerators, table);

    // b consumes, so a, registered first and asked last, is not reached.
    log.clear();
    b.consume = true;
    EXPECT_TRUE(ui::OfferToMessageFilters(message, table));
    EXPECT_EQ(log, "cb");

    log.clear();
    ui::UnregisterMessageFilter(&b);
    EXPECT_FALSE(ui::OfferToMessageFilters(message, table));
    EXPECT_EQ(log, "ca");
}

TEST(MessageFilterTest, FilterUnregisteredDuringFilteringIsSkipped) {
    std::string log;
    LoggingFilter a('a', log), b('b', log), c('c', log);
    ui::RegisterMessageFilter(&a);
    ui::RegisterMessageFilter(&b);
    ui::RegisterMessageFilter(&c);

    // c closes its window while handling, taking b's registration and its own.
    c.unregisterOnCall = &b;
    MSG message = KeyDown();
    EXPECT_FALSE(ui::OfferToMessageFilters(message, nullptr));
    EXPECT_EQ(log, "ca");

    log.clear();
    // a still logs on the pass in which it removes itself; the next pass shows it is gone.
    a.unregisterOnCall = &a;
    c.unregisterOnCall = nullptr;
    EXPECT_FALSE(ui::OfferToMessageFilters(message, nullptr));
    EXPECT_EQ(log, "ca");
    log.clear();
    EXPECT_FALSE(ui::OfferToMessageFilters(message, nullptr));
    EXPECT_EQ(log, "c");
}

} // namespace
