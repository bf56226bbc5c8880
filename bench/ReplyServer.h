#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// A keep-alive HTTP server on 127.0.0.1 that answers every request with the
// same bytes, in a single send with Nagle's delay off, so that what a client
// measures against it is the client and the loopback, never a stall of the
// server's own writes. Only requests without a body are expected.
class ReplyServer {
public:
    ReplyServer() = default;
    ~ReplyServer(); // stops the server
    ReplyServer(const ReplyServer&) = delete;
    ReplyServer& operator=(const ReplyServer&) = delete;

    // `body` is sent with status 200, Content-Type and Content-Length.
    [[nodiscard]] bool Start(const std::string& body, const std::string& contentType);
    void Stop();

    [[nodiscard]] unsigned short Port() const { return port_; }
    // "127.0.0.1:<port>"
    [[nodiscard]] std::wstring Host() const;
    // The target ("/path?query") of the last request, and how many came.
    [[nodiscard]] std::string LastTarget() const;
    [[nodiscard]] long RequestCount() const;

private:
    static unsigned __stdcall AcceptThread(void* self);
    static unsigned __stdcall ConnectionThread(void* context);
    void Serve(std::uintptr_t socket);
    [[nodiscard]] bool Stopping() const;

    std::string reply_;
    std::uintptr_t listener_ = ~static_cast<std::uintptr_t>(0); // a SOCKET
    unsigned short port_ = 0;
    bool winsockStarted_ = false;
    HANDLE acceptThread_ = nullptr;

    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    bool stopping_ = false;
    std::vector<std::uintptr_t> sockets_;
    std::vector<HANDLE> threads_;
    std::string lastTarget_;
    long requests_ = 0;
};

} // namespace testing_support
