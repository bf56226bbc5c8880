#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "services/NetworkProbe.h"
#include "services/ServicesFactory.h"
#include "support/ServiceFixtures.h"
#include "support/TempFolder.h"
#include "windows/Subscriptions.h"

namespace {

using testing_support::ServiceScriptOptions;

TEST(SubscriptionsTest, FilterIsOfferedMessagesForItsLifetimeAndItsAnswerCounts) {
    std::string log;
    HACCEL seen = nullptr;
    bool consume = true;
    std::optional<windows::MessageFilterSubscription> filter;
    filter.emplace([&](MSG&, HACCEL accelerators) {
        log += 'f';
        seen = accelerators;
        return consume;
    });
    MSG message{};
    message.message = WM_KEYDOWN;
    const HACCEL table = reinterpret_cast<HACCEL>(0x1234);

    EXPECT_TRUE(ui::OfferToMessageFilters(message, table));
    EXPECT_EQ(seen, table);
    consume = false;
    EXPECT_FALSE(ui::OfferToMessageFilters(message, table));
    EXPECT_EQ(log, "ff");

    filter.reset();
    EXPECT_FALSE(ui::OfferToMessageFilters(message, table));
    EXPECT_EQ(log, "ff");
}

bool AlwaysUp() {
    return true;
}

TEST(SubscriptionsTest, ServiceChangesAreHeardUntilTheSubscriptionGoes) {
    testing_support::SettingsCopyGuard guard;
    testing_support::TempFolder root;
    services::ServicesFactory& factory = services::GetServicesFactory();
    factory.SetServicesFolder(root.File(L"Services"));
    services::SetNetworkProbe(&AlwaysUp);
    ASSERT_TRUE(testing_support::WriteUtf8File(root.File(L"Services\\Core.js"), testing_support::TestCoreScript()));
    for (int id : {3, 7}) {
        ServiceScriptOptions options;
        options.id = id;
        options.name = L"Service " + std::to_wstring(id);
        ASSERT_TRUE(testing_support::WriteUtf8File(root.File(L"Services\\" + std::to_wstring(id) + L"\\Service.js"),
                                                   testing_support::TestServiceScript(options)));
    }
    ASSERT_TRUE(factory.StartServices());
    ASSERT_EQ(factory.CurrentService()->GetId(), 3);

    int changes = 0;
    {
        windows::ServiceSubscription subscription([&] { ++changes; });
        EXPECT_TRUE(factory.SelectService(7));
        EXPECT_EQ(changes, 1);
    }
    EXPECT_TRUE(factory.SelectService(3));
    EXPECT_EQ(changes, 1);

    factory.DestroyServices();
    factory.SetServicesFolder(L"");
    services::SetNetworkProbe(nullptr);
}

} // namespace
