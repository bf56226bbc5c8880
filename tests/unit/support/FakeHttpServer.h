#pragma once

// A small HTTP/1.1 server that runs inside a test program, for testing HTTP clients and service scripts.
//
//   testing_support::FakeHttpServer server;
//   ASSERT_TRUE(server.Start());                      // listens on 127.0.0.1, ephemeral port
//   testing_support::FakeReply reply;
//   reply.body = R"({"text":"hola"})";
//   reply.headers = {{"Content-Type", "application/json"}};
//   server.SetReply("/translate", reply);             // matched on the path, without the query
//   ... client.Open(server.Host()) ... "/translate?q=hello" ...
//   std::vector<testing_support::RecordedRequest> seen = server.Requests();
//   EXPECT_EQ(seen[0].Query(), "q=hello");
//
// Every TCP connection is served by its own thread and keeps going for further requests (keep-alive) until the
// client closes it, a reply closes it, or the server stops. Requests with a Content-Length get their body read.
// A path without a reply gets 404 with an empty body. All members may be called from any thread.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testing_support {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct FakeReply {
    enum class Behaviour {
        Normal,      // status line, headers, body
        NeverAnswer, // reads the request, then sends nothing until the client leaves or the server stops
        EndlessBody, // status line and headers, then body bytes (or 'x') without end; without a Content-Length
                     // header the reply says it closes the connection
        Drip,        // status line and headers, then the body one byte every dripMs (a slow or stuck sender)
        Reset,       // reads the request, then resets the connection (RST) without a byte of reply
    };

    int status = 200;
    // Sent as given, in this order. "Content-Length" is added for Normal replies unless listed here (list it to
    // send a wrong one); "Connection: close" makes the server close the connection after the reply.
    HeaderList headers;
    std::string body;  // bytes, sent as they are
    DWORD delayMs = 0; // wait before the status line
    DWORD dripMs = 0;  // Drip: the pause before each byte of the body
    Behaviour behaviour = Behaviour::Normal;
};

struct RecordedRequest {
    std::string method;
    std::string target; // as sent: "/path?query", or "http://host/path?query" when the server acts as a proxy
    HeaderList headers;
    std::string body;
    int connection = 0; // 1 for the first TCP connection the server accepted, 2 for the second, ...

    // target without scheme, host and query: "/path"
    [[nodiscard]] std::string Path() const;
    // the part after '?', or empty
    [[nodiscard]] std::string Query() const;
    // value of the first header of that name (case-insensitive), or empty
    [[nodiscard]] std::string Header(std::string_view name) const;
    [[nodiscard]] bool HasHeader(std::string_view name) const;
};

class FakeHttpServer {
public:
    // Chooses the reply for each request; replaces the per-path replies while set.
    using Handler = std::function<FakeReply(const RecordedRequest&)>;

    FakeHttpServer();
    ~FakeHttpServer(); // stops the server
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    [[nodiscard]] bool Start();
    // Closes every connection, waits for the server's threads; the recorded requests stay readable.
    void Stop();

    [[nodiscard]] unsigned short Port() const { return port_; }
    // "127.0.0.1:<port>", the host form HTTP clients take
    [[nodiscard]] std::wstring Host() const;

    void SetReply(const std::string& path, FakeReply reply);
    // A silent server reads whatever arrives and never answers, not even a request line: a host that takes the
    // connection and then says nothing.
    void SetSilent(bool silent);
    void SetHandler(Handler handler);

    // Requests in the order they were complete (request line, headers and body read).
    [[nodiscard]] std::vector<RecordedRequest> Requests() const;
    // Waits until at least count requests were recorded; false on time-out.
    [[nodiscard]] bool WaitForRequests(std::size_t count, DWORD timeoutMs) const;

private:
    struct Connection;
    static unsigned __stdcall AcceptThread(void* self);
    static unsigned __stdcall ConnectionThread(void* connection);
    void AcceptLoop();
    void Serve(Connection& connection);
    FakeReply ChooseReply(const RecordedRequest& request) const;

    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::map<std::string, FakeReply> replies_;
    Handler handler_;
    std::vector<RecordedRequest> requests_;
    bool silent_ = false;
    std::vector<Connection*> connections_;
    int connectionCount_ = 0;

    HANDLE stopEvent_ = nullptr;   // manual-reset, set by Stop
    HANDLE acceptEvent_ = nullptr; // socket events of the listening socket
    HANDLE acceptThread_ = nullptr;
    std::uintptr_t listener_ = ~static_cast<std::uintptr_t>(0); // a SOCKET; kept out of this header
    unsigned short port_ = 0;
    bool winsockStarted_ = false;
};

} // namespace testing_support
