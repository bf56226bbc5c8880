#include "net/HttpClient.h"
#include "support/FakeHttpServer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using net::HttpClient;
using net::HttpHost;
using net::ParseHttpHost;
using net::ReplyResult;
using testing_support::FakeHttpServer;
using testing_support::FakeReply;
using testing_support::RecordedRequest;

namespace {

constexpr DWORD kServiceFlags = INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_COOKIES;

// windowBits 15 + 16 gives a gzip stream, 15 a zlib stream.
std::string Compress(const std::string& data, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(Z_OK, deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY));
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&stream, Z_FINISH));
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string Gzip(const std::string& data) {
    return Compress(data, 15 + 16);
}
std::string Zlib(const std::string& data) {
    return Compress(data, 15);
}

std::string WithSizeTrailer(std::string gzip, unsigned long size) {
    for (int i = 0; i < 4; ++i) {
        gzip[gzip.size() - 4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    }
    return gzip;
}

FakeReply Reply(int status, std::string body, testing_support::HeaderList headers = {}) {
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.headers = std::move(headers);
    return reply;
}

FakeReply Encoded(const std::string& encoding, std::string body) {
    return Reply(200, std::move(body), {{"Content-Encoding", encoding}});
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server_.Start());
        client_.SetRequestFlags(kServiceFlags);
        client_.SetProxy(net::ProxyType::Direct, L"", 0, L"", L"");
    }

    // Serves reply at "/r" and fetches it with a fresh connection.
    [[nodiscard]] ReplyResult Fetch(const FakeReply& reply, std::wstring& text) {
        server_.SetReply("/r", reply);
        EXPECT_TRUE(client_.Open(server_.Host()));
        EXPECT_TRUE(client_.SendRequest(nullptr, L"/r", nullptr, nullptr, 0));
        return client_.ReadReply(text);
    }

    FakeHttpServer server_;
    HttpClient client_;
};

} // namespace

TEST(ParseHttpHostTest, AcceptsNamesPortsAndTheTwoSchemes) {
    struct Case {
        const wchar_t* text;
        const wchar_t* name;
        INTERNET_PORT port;
        bool secure;
    };
    const Case cases[] = {
        {L"translate.example.com", L"translate.example.com", 80, false},
        {L"localhost:2737", L"localhost", 2737, false},
        {L"127.0.0.1:65535", L"127.0.0.1", 65535, false},
        {L"http://apy.example", L"apy.example", 80, false},
        {L"http://apy.example:5000", L"apy.example", 5000, false},
        {L"https://apertium.example", L"apertium.example", 443, true},
        {L"HTTPS://apertium.example:8443", L"apertium.example", 8443, true},
        {L"host:00080", L"host", 80, false},
    };
    for (const Case& c : cases) {
        HttpHost host;
        ASSERT_TRUE(ParseHttpHost(c.text, host)) << c.text;
        EXPECT_EQ(c.name, host.name) << c.text;
        EXPECT_EQ(c.port, host.port) << c.text;
        EXPECT_EQ(c.secure, host.secure) << c.text;
    }
}

TEST(ParseHttpHostTest, RefusesBadForms) {
    const wchar_t* cases[] = {
        L"",
        L":8080",
        L"http://",
        L"https://:443",
        L"host:",
        L"host:0",
        L"host:65536",
        L"host:99999999999",
        L"host:8a",
        L"host: 80",
        L"host:-1",
        L"ftp://host",
        L"file://host",
        L"mailto:someone@host",
        L"host/path",
        L"http://host/",
        L"http://host:80/translate",
        L"host?q=1",
        L"user@host",
        L"http://user:secret@host",
        L"two words",
        L"host:80:81",
    };
    for (const wchar_t* text : cases) {
        HttpHost host;
        host.name = L"untouched";
        EXPECT_FALSE(ParseHttpHost(text, host)) << text;
        EXPECT_EQ(L"untouched", host.name) << text;
    }
}

TEST_F(HttpClientTest, NeedsAnOpenConnection) {
    std::wstring text;
    EXPECT_EQ(client_.ReadReply(text), ReplyResult::NoReply);
    EXPECT_FALSE(client_.SendRequest(nullptr, L"/r", nullptr, nullptr, 0));
    EXPECT_EQ(client_.ReadReply(text), ReplyResult::Unreachable);

    EXPECT_FALSE(client_.Open(L"http://127.0.0.1:1/path"));
    EXPECT_FALSE(client_.IsOpen());

    server_.SetReply("/r", Reply(200, "first"));
    ASSERT_TRUE(client_.Open(server_.Host()));
    client_.Close();
    EXPECT_FALSE(client_.IsOpen());
    EXPECT_FALSE(client_.SendRequest(nullptr, L"/r", nullptr, nullptr, 0));
    EXPECT_TRUE(server_.Requests().empty());

    // A closed client opens again and works.
    ASSERT_TRUE(client_.Open(server_.Host()));
    ASSERT_TRUE(client_.SendRequest(nullptr, L"/r", nullptr, nullptr, 0));
    ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok);
    EXPECT_EQ(L"first", text);
    // The reply was consumed; reading again gives nothing.
    EXPECT_EQ(client_.ReadReply(text), ReplyResult::NoReply);
    EXPECT_TRUE(text.empty());
}

TEST_F(HttpClientTest, SendsTheRequestAndReadsUtf8Text) {
    server_.SetReply("/translate", Reply(200, "Привет, мир — 你好 \xF0\x9F\x98\x80"));
    ASSERT_TRUE(client_.Open(server_.Host()));
    ASSERT_TRUE(
        client_.SendRequest(nullptr, L"/translate?q=hello%20world&sl=en", L"X-One: 1\r\nX-Two: two\r\n", nullptr, 0));
    std::wstring text;
    ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok);
    EXPECT_EQ(L"Привет, мир — 你好 \U0001F600", text);

    std::vector<RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(1u, requests.size());
    const RecordedRequest& request = requests[0];
    EXPECT_EQ("GET", request.method);
    EXPECT_EQ("/translate?q=hello%20world&sl=en", request.target);
    EXPECT_EQ("1", request.Header("X-One"));
    EXPECT_EQ("two", request.Header("X-Two"));
    EXPECT_EQ("*/*", request.Header("Accept"));
    EXPECT_EQ("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)", request.Header("User-Agent"));
    EXPECT_EQ("127.0.0.1:" + std::to_string(server_.Port()), request.Header("Host"));
    EXPECT_TRUE(request.body.empty());

    // A zero character would end the text wherever it goes next: it becomes the replacement character.
    server_.SetReply("/zero", Reply(200, std::string("before\0after", 12)));
    ASSERT_TRUE(client_.SendRequest(nullptr, L"/zero", nullptr, nullptr, 0));
    ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok);
    EXPECT_EQ(text, L"before\uFFFDafter");
}

TEST_F(HttpClientTest, PostBodyArrivesByteForByte) {
    const std::string body("q=%C3%A9t%C3%A9&raw=\xC3\xA9\r\n\0\xFF end", 30);
    server_.SetReply("/api", Reply(200, "ok"));
    ASSERT_TRUE(client_.Open(server_.Host()));
    ASSERT_TRUE(client_.SendRequest(L"POST", L"/api", L"Content-Type: application/x-www-form-urlencoded\r\n",
                                    body.data(), static_cast<DWORD>(body.size())));
    std::wstring text;
    ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok);
    EXPECT_EQ(L"ok", text);

    std::vector<RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ(body, requests[0].body);
    EXPECT_EQ(std::to_string(body.size()), requests[0].Header("Content-Length"));
    EXPECT_EQ("application/x-www-form-urlencoded", requests[0].Header("Content-Type"));
}

TEST_F(HttpClientTest, KeepAliveReusesOneConnection) {
    server_.SetReply("/a", Reply(200, "alpha"));
    server_.SetReply("/b", Reply(200, "beta"));
    ASSERT_TRUE(client_.Open(server_.Host()));
    std::wstring text;
    ASSERT_TRUE(client_.SendRequest(nullptr, L"/a", nullptr, nullptr, 0));
    ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok);
    EXPECT_EQ(L"alpha", text);
    ASSERT_TRUE(client_.SendRequest(L"POST", L"/b", nullptr, "x", 1));
    ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok);
    EXPECT_EQ(L"beta", text);

    std::vector<RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(requests[0].connection, requests[1].connection);
}

TEST_F(HttpClientTest, OnlyA200ReplyWithABodyIsAccepted) {
    server_.SetReply("/elsewhere", Reply(200, "the text went to another place"));
    struct Case {
        FakeReply reply;
        ReplyResult result;
        DWORD status;
    };
    const Case cases[] = {
        {Reply(200, ""), ReplyResult::NoReply, 200},
        {Reply(302, "moved, but no Location"), ReplyResult::HttpError, 302},
        {Reply(302, "moved", {{"Location", "/elsewhere"}}), ReplyResult::HttpError, 302},
        {Reply(301, "moved", {{"Location", "http://127.0.0.1:" + std::to_string(server_.Port()) + "/elsewhere"}}),
         ReplyResult::HttpError, 301},
        {Reply(404, "not here"), ReplyResult::HttpError, 404},
        {Reply(500, "oops"), ReplyResult::HttpError, 500},
    };
    for (const Case& c : cases) {
        std::wstring text = L"stale";
        EXPECT_EQ(Fetch(c.reply, text), c.result) << c.reply.status;
        EXPECT_EQ(client_.LastStatus(), c.status) << c.reply.status;
        EXPECT_TRUE(text.empty()) << c.reply.status;
    }
    // Redirects are not followed: nothing asked for the other address.
    for (const RecordedRequest& request : server_.Requests()) {
        EXPECT_EQ(request.Path(), "/r");
    }
}

TEST_F(HttpClientTest, DecodesGzipAndDeflateByTheirExactNames) {
    const std::string plain = "{\"text\":\"Bonjour le monde\"}";
    struct Case {
        const char* label;
        std::string encoding;
        std::string body;
        std::wstring expected;
    };
    const std::wstring decoded = L"{\"text\":\"Bonjour le monde\"}";
    const std::vector<Case> cases = {
        {"gzip", "gzip", Gzip(plain), decoded},
        {"deflate", "deflate", Zlib(plain), decoded},
        {"gzip label, plain body", "gzip", plain, decoded},
        {"deflate label, plain body", "deflate", plain, decoded},
        {"identity", "identity", plain, decoded},
        {"tiny plain body labelled gzip", "gzip", "ok", L"ok"},
    };
    for (const Case& c : cases) {
        std::wstring text;
        ASSERT_EQ(Fetch(Encoded(c.encoding, c.body), text), ReplyResult::Ok) << c.label;
        EXPECT_EQ(c.expected, text) << c.label;
    }

    // Other spellings are not the two names: the compressed bytes come through as they are.
    for (const char* encoding : {"GZIP", "Deflate", "gzip, deflate", "x-gzip"}) {
        std::string body = std::string(encoding).find('f') != std::string::npos ? Zlib(plain) : Gzip(plain);
        std::wstring text;
        ASSERT_EQ(Fetch(Encoded(encoding, body), text), ReplyResult::Ok) << encoding;
        EXPECT_EQ(std::wstring::npos, text.find(L"Bonjour")) << encoding;
        EXPECT_FALSE(text.empty()) << encoding;
    }
}

TEST_F(HttpClientTest, BrokenCompressedStreamsFailTheRead) {
    const std::string plain(100000, 'a');
    const std::string gzip = Gzip(plain);
    std::string badCrc = gzip;
    badCrc[badCrc.size() - 8] = static_cast<char>(badCrc[badCrc.size() - 8] ^ 0x55);
    std::string corrupt = gzip;
    corrupt[12] = static_cast<char>(0xFF);
    corrupt[13] = static_cast<char>(0xFF);
    struct Case {
        const char* label;
        FakeReply reply;
    };
    const std::vector<Case> cases = {
        {"trailer too small", Encoded("gzip", WithSizeTrailer(gzip, 10))},
        {"trailer too large", Encoded("gzip", WithSizeTrailer(gzip, 0xFFFFFFFFul))},
        {"trailer zero", Encoded("gzip", WithSizeTrailer(gzip, 0))},
        {"wrong checksum", Encoded("gzip", badCrc)},
        {"cut short", Encoded("gzip", gzip.substr(0, gzip.size() / 2))},
        {"corrupt data", Encoded("gzip", corrupt)},
        {"deflate cut short", Encoded("deflate", Zlib(plain).substr(0, 40))},
    };
    for (const Case& c : cases) {
        std::wstring text;
        EXPECT_EQ(Fetch(c.reply, text), ReplyResult::Unreadable) << c.label;
    }
}

TEST_F(HttpClientTest, DecodedBodyIsCapped) {
    const std::string atCap(HttpClient::kMaxDecodedBytes, 'a');
    std::wstring text;
    ASSERT_EQ(Fetch(Encoded("gzip", Gzip(atCap)), text), ReplyResult::Ok);
    EXPECT_EQ(HttpClient::kMaxDecodedBytes, text.size());

    // Bombs: a few kilobytes that inflate past the cap, with honest and lying size trailers.
    const std::string overCap(HttpClient::kMaxDecodedBytes + 1, 'a');
    const std::string bomb = Gzip(std::string(64 * 1024 * 1024, '\0'));
    ASSERT_LT(bomb.size(), 128u * 1024u);
    struct Case {
        const char* label;
        FakeReply reply;
    };
    const std::vector<Case> cases = {
        {"one byte over", Encoded("gzip", Gzip(overCap))},
        {"gzip bomb", Encoded("gzip", bomb)},
        {"gzip bomb claiming 100 bytes", Encoded("gzip", WithSizeTrailer(bomb, 100))},
        {"deflate bomb", Encoded("deflate", Zlib(std::string(64 * 1024 * 1024, '\0')))},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fetch(c.reply, text), ReplyResult::Unreadable) << c.label;
    }
    // A stream that decodes to nothing is no reply.
    EXPECT_EQ(Fetch(Encoded("gzip", Gzip("")), text), ReplyResult::NoReply);
    EXPECT_EQ(Fetch(Encoded("deflate", Zlib("")), text), ReplyResult::NoReply);
}

TEST_F(HttpClientTest, RawBodyIsCapped) {
    std::wstring text;
    ASSERT_EQ(Fetch(Reply(200, std::string(HttpClient::kMaxBodyBytes, 'b')), text), ReplyResult::Ok);
    EXPECT_EQ(HttpClient::kMaxBodyBytes, text.size());
    EXPECT_EQ(Fetch(Reply(200, std::string(HttpClient::kMaxBodyBytes + 1, 'b')), text), ReplyResult::Unreadable);
}

// Servers that would keep a request waiting or reading: each exchange ends within its bound, and the client
// works for the next request at once (a refused reply is dropped, not read to its end).
TEST_F(HttpClientTest, HostileRepliesEndInTime) {
    const auto drip = [](std::string body, DWORD pause, testing_support::HeaderList headers) {
        FakeReply reply;
        reply.behaviour = FakeReply::Behaviour::Drip;
        reply.dripMs = pause;
        reply.body = std::move(body);
        reply.headers = std::move(headers);
        return reply;
    };
    FakeReply endlessWithLength;
    endlessWithLength.behaviour = FakeReply::Behaviour::EndlessBody;
    endlessWithLength.headers = {{"Content-Length", "100000000000"}};
    FakeReply endless;
    endless.behaviour = FakeReply::Behaviour::EndlessBody;
    const std::string gzip = Gzip(std::string(200000, 'a'));
    struct Case {
        const char* label;
        FakeReply reply;
        ReplyResult result;
        DWORD timeout;
        ULONGLONG withinMs;
    };
    const std::vector<Case> cases = {
        // One byte every 300 ms of a promised 100000: every read succeeds, the whole never arrives.
        {"drip", drip(std::string(100, 'x'), 300, {{"Content-Length", "100000"}}), ReplyResult::TimedOut, 1000, 4000},
        {"endless body with a length", endlessWithLength, ReplyResult::Unreadable, 5000, 4000},
        {"endless body", endless, ReplyResult::Unreadable, 5000, 4000},
        {"100 MB body", Reply(200, std::string(100u << 20, 'y')), ReplyResult::Unreadable, 5000, 4000},
        {"error with a large body", Reply(500, std::string(50u << 20, 'e')), ReplyResult::HttpError, 5000, 2000},
        {"truncated gzip", Encoded("gzip", gzip.substr(0, gzip.size() / 2)), ReplyResult::Unreadable, 5000, 2000},
    };
    server_.SetReply("/next", Reply(200, "next"));
    for (const Case& c : cases) {
        client_.SetTimeout(c.timeout);
        std::wstring text;
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(Fetch(c.reply, text), c.result) << c.label;
        EXPECT_LT(GetTickCount64() - start, c.withinMs) << c.label;

        const ULONGLONG next = GetTickCount64();
        if (!client_.IsOpen()) {
            ASSERT_TRUE(client_.Open(server_.Host())) << c.label;
        }
        ASSERT_TRUE(client_.SendRequest(nullptr, L"/next", nullptr, nullptr, 0)) << c.label;
        EXPECT_EQ(client_.ReadReply(text), ReplyResult::Ok) << c.label;
        EXPECT_EQ(text, L"next") << c.label;
        EXPECT_LT(GetTickCount64() - next, 1000u) << c.label;
    }
}

TEST_F(HttpClientTest, AnHttpsHostGetsNoPlainText) {
    // A plain server behind an https address sees only the start of a TLS handshake, which is no request.
    server_.SetReply("/r", Reply(200, "plain"));
    client_.SetTimeout(2000);
    ASSERT_TRUE(client_.Open(L"https://" + server_.Host()));
    std::wstring text;
    if (client_.SendRequest(nullptr, L"/r?q=secret", nullptr, nullptr, 0)) {
        EXPECT_NE(client_.ReadReply(text), ReplyResult::Ok);
    }
    EXPECT_TRUE(text.empty());
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(HttpClientTest, AnHttpsHostThatNeverAnswersTheHandshakeFailsInTime) {
    // Wine's WinInet shakes hands without its time-outs: the send itself must be bounded.
    server_.SetSilent(true);
    client_.SetTimeout(1000);
    ASSERT_TRUE(client_.Open(L"https://" + server_.Host()));
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(client_.SendRequest(nullptr, L"/r", nullptr, nullptr, 0));
    EXPECT_LT(GetTickCount64() - start, 4000u);
    std::wstring text;
    EXPECT_EQ(client_.ReadReply(text), ReplyResult::TimedOut);

    // The client goes on: a new connection to a server that answers works at once.
    server_.SetSilent(false);
    server_.SetReply("/r", Reply(200, "answered"));
    ASSERT_TRUE(client_.Open(server_.Host()));
    ASSERT_TRUE(client_.SendRequest(nullptr, L"/r", nullptr, nullptr, 0));
    ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok);
    EXPECT_EQ(text, L"answered");
}

TEST_F(HttpClientTest, RequestsUseNoCookiesOrCache) {
    // The client's own flags hold even when the caller asks for none.
    client_.SetRequestFlags(0);
    const FakeReply cacheable = Reply(200, "cacheable",
                                      {{"Set-Cookie", "session=secret; Path=/"},
                                       {"Cache-Control", "public, max-age=3600"},
                                       {"Expires", "Thu, 01 Jan 2099 00:00:00 GMT"}});
    std::wstring text;
    ASSERT_EQ(Fetch(cacheable, text), ReplyResult::Ok);
    ASSERT_EQ(Fetch(cacheable, text), ReplyResult::Ok);
    // The second request reached the server (nothing came from a cache) and carried no cookie.
    const std::vector<RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[1].HasHeader("Cookie"));
}

TEST_F(HttpClientTest, ServerThatNeverAnswersFailsTheReadWithinTheTimeout) {
    FakeReply silent;
    silent.behaviour = FakeReply::Behaviour::NeverAnswer;
    server_.SetReply("/r", silent);
    client_.SetTimeout(500);
    ASSERT_TRUE(client_.Open(server_.Host()));
    ULONGLONG start = GetTickCount64();
    // The request left; what never came is the reply.
    EXPECT_TRUE(client_.SendRequest(nullptr, L"/r", nullptr, nullptr, 0));
    std::wstring text;
    EXPECT_EQ(client_.ReadReply(text), ReplyResult::TimedOut);
    EXPECT_LT(GetTickCount64() - start, 5000u);
    EXPECT_EQ(1u, server_.Requests().size());
}

TEST_F(HttpClientTest, BodyThatStallsFailsTheReadWithinTheTimeout) {
    // Promises 100 bytes, sends 10, then waits for a next request that never comes.
    client_.SetTimeout(500);
    ULONGLONG start = GetTickCount64();
    std::wstring text;
    EXPECT_EQ(Fetch(Reply(200, "0123456789", {{"Content-Length", "100"}}), text), ReplyResult::TimedOut);
    EXPECT_LT(GetTickCount64() - start, 5000u);
}

// Why an exchange failed, as the service messages need it: nobody listening, a server that resets the
// connection, and one that never answers are three different things.
TEST_F(HttpClientTest, AFailedExchangeTellsItsCause) {
    FakeHttpServer gone;
    ASSERT_TRUE(gone.Start());
    const std::wstring freed = gone.Host();
    gone.Stop();
    FakeReply reset;
    reset.behaviour = FakeReply::Behaviour::Reset;
    FakeReply silent;
    silent.behaviour = FakeReply::Behaviour::NeverAnswer;
    server_.SetReply("/reset", reset);
    server_.SetReply("/silent", silent);
    const struct {
        const char* label;
        std::wstring host;
        const wchar_t* method;
        const wchar_t* path;
        ReplyResult result;
    } cases[] = {
        {"refused", freed, nullptr, L"/r", ReplyResult::Refused},
        {"refused post", freed, L"POST", L"/r", ReplyResult::Refused},
        {"reset", server_.Host(), nullptr, L"/reset", ReplyResult::Closed},
        {"reset post", server_.Host(), L"POST", L"/reset", ReplyResult::Closed},
        {"silent", server_.Host(), nullptr, L"/silent", ReplyResult::TimedOut},
    };
    client_.SetTimeout(500);
    for (const auto& c : cases) {
        ASSERT_TRUE(client_.Open(c.host)) << c.label;
        static_cast<void>(client_.SendRequest(c.method, c.path, nullptr, "q=1", c.method != nullptr ? 3 : 0));
        std::wstring text;
        EXPECT_EQ(client_.ReadReply(text), c.result) << c.label;
        // Told once for its request: a second read has nothing to read.
        EXPECT_EQ(client_.ReadReply(text), c.result) << c.label;
        client_.Close();
    }
}

TEST(HttpHostTest, ThisComputerIsLocalhostOrA127Address) {
    const struct {
        const wchar_t* text;
        bool local;
    } cases[] = {
        {L"127.0.0.1:2737", true}, {L"http://localhost:5000", true}, {L"LOCALHOST", true},
        {L"127.1.2.3", true},      {L"127.example.com", false},      {L"localhost.example", false},
        {L"10.0.0.1", false},      {L"https://apertium.org", false},
    };
    for (const auto& c : cases) {
        HttpHost host;
        ASSERT_TRUE(ParseHttpHost(c.text, host)) << c.text;
        EXPECT_EQ(net::IsThisComputer(host), c.local) << c.text;
    }
}

TEST_F(HttpClientTest, SlowReplyWithinTheTimeoutArrives) {
    FakeReply slow = Reply(200, "late but fine");
    slow.delayMs = 300;
    client_.SetTimeout(3000);
    std::wstring text;
    ASSERT_EQ(Fetch(slow, text), ReplyResult::Ok);
    EXPECT_EQ(L"late but fine", text);
}

TEST_F(HttpClientTest, NamedProxyReceivesTheRequestsForTheHost) {
    server_.SetHandler([](const RecordedRequest&) { return Reply(200, "via proxy"); });
    client_.SetProxy(net::ProxyType::Manual, L"127.0.0.1", server_.Port(), L"", L"");
    for (const wchar_t* host : {L"translate.invalid", L"http://translate.invalid:8081"}) {
        ASSERT_TRUE(client_.Open(host));
        ASSERT_TRUE(client_.SendRequest(nullptr, L"/p?q=1", nullptr, nullptr, 0));
        std::wstring text;
        ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok);
        EXPECT_EQ(L"via proxy", text);
    }
    std::vector<RecordedRequest> requests = server_.Requests();
    ASSERT_EQ(2u, requests.size());
    // WinInet may or may not spell out the default port.
    EXPECT_TRUE(requests[0].target == "http://translate.invalid/p?q=1" ||
                requests[0].target == "http://translate.invalid:80/p?q=1")
        << requests[0].target;
    EXPECT_EQ("http://translate.invalid:8081/p?q=1", requests[1].target);
}

TEST_F(HttpClientTest, OnlyTheNamedModeUsesTheProxyAddress) {
    FakeHttpServer proxy;
    ASSERT_TRUE(proxy.Start());
    proxy.SetHandler([](const RecordedRequest&) { return Reply(200, "from the proxy"); });
    server_.SetReply("/p", Reply(200, "direct"));
    // 7 is no mode and counts as the system's configuration, which has no proxy here.
    for (net::ProxyType mode : {net::ProxyType::System, net::ProxyType::Direct, static_cast<net::ProxyType>(7)}) {
        client_.SetProxy(net::ProxyType::Manual, L"127.0.0.1", proxy.Port(), L"user", L"secret");
        client_.SetProxy(mode, L"127.0.0.1", proxy.Port(), L"user", L"secret");
        ASSERT_TRUE(client_.Open(server_.Host())) << static_cast<int>(mode);
        ASSERT_TRUE(client_.SendRequest(nullptr, L"/p", nullptr, nullptr, 0)) << static_cast<int>(mode);
        std::wstring text;
        ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok) << static_cast<int>(mode);
        EXPECT_EQ(L"direct", text) << static_cast<int>(mode);
    }
    EXPECT_TRUE(proxy.Requests().empty());
    for (const RecordedRequest& request : server_.Requests()) {
        EXPECT_EQ("/p", request.target);
        EXPECT_FALSE(request.HasHeader("Proxy-Authorization"));
    }
}

TEST_F(HttpClientTest, NamedProxyIsBypassedForLocalNames) {
    FakeHttpServer proxy;
    ASSERT_TRUE(proxy.Start());
    proxy.SetHandler([](const RecordedRequest&) { return Reply(200, "from the proxy"); });
    server_.SetReply("/p", Reply(200, "direct"));
    client_.SetProxy(net::ProxyType::Manual, L"127.0.0.1", proxy.Port(), L"", L"");
    ASSERT_TRUE(client_.Open(L"localhost:" + std::to_wstring(server_.Port())));
    ASSERT_TRUE(client_.SendRequest(nullptr, L"/p", nullptr, nullptr, 0));
    std::wstring text;
    ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok);
    EXPECT_EQ(L"direct", text);
    EXPECT_TRUE(proxy.Requests().empty());
}

TEST_F(HttpClientTest, ProxyCredentialsAnswerTheProxyChallenge) {
    struct Case {
        const wchar_t* user;
        const wchar_t* password;
        const char* authorization;
    };
    const Case cases[] = {
        {L"alice", L"s3cret", "Basic YWxpY2U6czNjcmV0"}, // "alice:s3cret"
        {L"alice", L"", "Basic YWxpY2U6"},               // "alice:"
    };
    for (const Case& c : cases) {
        server_.SetHandler([&](const RecordedRequest& request) {
            if (request.Header("Proxy-Authorization") == c.authorization) {
                return Reply(200, "welcome");
            }
            return Reply(407, "", {{"Proxy-Authenticate", "Basic realm=\"proxy\""}});
        });
        client_.SetProxy(net::ProxyType::Manual, L"127.0.0.1", server_.Port(), c.user, c.password);
        ASSERT_TRUE(client_.Open(L"translate.invalid"));
        ASSERT_TRUE(client_.SendRequest(nullptr, L"/p", nullptr, nullptr, 0));
        std::wstring text;
        ASSERT_EQ(client_.ReadReply(text), ReplyResult::Ok) << c.authorization;
        EXPECT_EQ(L"welcome", text);
    }
}
