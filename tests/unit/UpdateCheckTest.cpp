// The about box's update check: what it says about each answer, and the one
// request it makes of a fake update server.
#include <gtest/gtest.h>

#include <string>

#include "support/FakeHttpServer.h"
#include "windows/about/UpdateCheck.h"

namespace {

using windows::UpdateState;

TEST(UpdateCheck, AnswersAreJudgedAgainstTheProgramsVersion) {
    struct Case {
        const wchar_t* answer;
        UpdateState state;
        const wchar_t* version;
    };
    const Case cases[] = {
        {L"3.1.1", UpdateState::UpToDate, L""},
        // A version file served with its line break, or padded, is the same version.
        {L"3.1.1\n", UpdateState::UpToDate, L""},
        {L" \t3.1.1\r\n", UpdateState::UpToDate, L""},
        {L"3.1.2", UpdateState::NewVersion, L"3.1.2"},
        {L"3.1.2\r\n", UpdateState::NewVersion, L"3.1.2"},
        // Numbers, not characters: 3.1.10 is newer than 3.1.9 and 3.1.1.
        {L"3.1.10", UpdateState::NewVersion, L"3.1.10"},
        {L"3.2", UpdateState::NewVersion, L"3.2"},
        {L"4.0.0.1", UpdateState::NewVersion, L"4.0.0.1"},
        {L"3.1.1.0", UpdateState::UpToDate, L""},
        // An older version is no news.
        {L"3.1.0", UpdateState::UpToDate, L""},
        {L"2.9.99", UpdateState::UpToDate, L""},
        // Not a version: an empty answer, an error page, 17 characters, odd shapes.
        {L"", UpdateState::Unavailable, L""},
        {L"  \n", UpdateState::Unavailable, L""},
        {L"<html>404</html>", UpdateState::Unavailable, L""},
        {L"3.1.1.1.1.1.1.1.1", UpdateState::Unavailable, L""},
        // Numbers past five digits are no version (and cannot overflow).
        {L"123456.1.1", UpdateState::Unavailable, L""},
        {L"99999.0", UpdateState::NewVersion, L"99999.0"},
        {L"3", UpdateState::Unavailable, L""},
        {L"3..1", UpdateState::Unavailable, L""},
        {L"3.1.", UpdateState::Unavailable, L""},
        {L"v3.1.2", UpdateState::Unavailable, L""},
        {L"3.1.2 beta", UpdateState::Unavailable, L""},
        {L"3.1.2.0.0", UpdateState::Unavailable, L""},
        {L"-3.1.2", UpdateState::Unavailable, L""},
    };
    for (const Case& c : cases) {
        const windows::UpdateStatus status = windows::EvaluateUpdateAnswer(c.answer, L"3.1.1");
        EXPECT_EQ(status.state, c.state) << "answer: [" << testing::PrintToString(std::wstring(c.answer)) << "]";
        EXPECT_EQ(status.version, c.version) << testing::PrintToString(std::wstring(c.answer));
    }
}

net::ConnectionSettings Direct(int timeout) {
    net::ConnectionSettings connection;
    connection.proxyType = net::ProxyType::Direct;
    connection.timeout = timeout;
    return connection;
}

TEST(UpdateCheck, OneGetOfTheVersionGivesTheBodyOfAnOkReplyOnly) {
    testing_support::FakeHttpServer server;
    ASSERT_TRUE(server.Start());
    testing_support::FakeReply reply;
    reply.body = "3.1.2\n";
    server.SetReply("/version", reply);
    EXPECT_EQ(windows::FetchLatestVersion(server.Host(), Direct(5000)), L"3.1.2\n");
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].target, "/version");
    EXPECT_FALSE(server.Requests()[0].HasHeader("Cookie"));

    reply.status = 500;
    reply.body = "3.1.9";
    server.SetReply("/version", reply);
    EXPECT_EQ(windows::FetchLatestVersion(server.Host(), Direct(5000)), L"");
}

TEST(UpdateCheck, NoHostAsksNobody) {
    EXPECT_EQ(windows::FetchLatestVersion(L"", Direct(5000)), L"");
}

TEST(UpdateCheck, ASilentServerIsGivenUpAfterTheTimeout) {
    testing_support::FakeHttpServer server;
    ASSERT_TRUE(server.Start());
    server.SetSilent(true);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(windows::FetchLatestVersion(server.Host(), Direct(1500)), L"");
    EXPECT_LT(GetTickCount64() - start, 6000u);
}

} // namespace
