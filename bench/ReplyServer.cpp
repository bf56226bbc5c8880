/*
 * Serves one fixed HTTP reply over loopback, with one thread that accepts connections and a
 * further thread for each connection. Start builds the reply before any thread exists, so the
 * threads read it without the lock; the stop flag, the handle lists, the last target and the
 * request count are shared and guarded by lock_. Threads wait in short polls instead of blocking
 * for good, which lets Stop raise the flag, join the accept thread, join the connection threads
 * and only then close their sockets.
 */
#include "ReplyServer.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <process.h>

#include <utility>

#include "utils/SrwLock.h"

namespace testing_support {
namespace {

using Lock = utils::ExclusiveLock;

// Carries two values through the single pointer that _beginthreadex passes on. ConnectionThread
// frees it, or AcceptThread when no thread could be created.
struct ConnectionStart {
    ReplyServer* server;
    std::uintptr_t socket;
};

// send may take fewer bytes than offered, so the loop goes on from the first unsent one: of 1000
// bytes with 600 taken, the next call offers 400 from offset 600.
bool SendAll(SOCKET socket, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const int sent = send(socket, data.data() + done, static_cast<int>(data.size() - done), 0);
        if (sent <= 0) {
            return false;
        }
        done += static_cast<size_t>(sent);
    }
    return true;
}

// Threads look at the stop flag this often while they wait.
constexpr long kPollMicroseconds = 50000;

// True once the socket has something to read (a connection, data, or its end).
bool Readable(SOCKET socket) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(socket, &set);
    timeval wait{0, kPollMicroseconds};
    // Winsock ignores the first argument. A time-out gives 0 and an error -1; both count as
    // nothing to read, so the caller looks at the stop flag again.
    return select(0, &set, nullptr, nullptr, &wait) > 0;
}

} // namespace

ReplyServer::~ReplyServer() {
    Stop();
}

bool ReplyServer::Start(const std::string& body, const std::string& contentType) {
    // The connection stays open after a reply, so the client finds the end of the body by its
    // length in bytes: "hi" gives 2.
    reply_ = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
             "\r\n\r\n" + body;
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        return false;
    }
    // Noted at once, so that Stop calls WSACleanup even when a later step here fails.
    winsockStarted_ = true;
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) {
        return false;
    }
    listener_ = listener;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    int length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, SOMAXCONN) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    port_ = ntohs(address.sin_port);
    acceptThread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ReplyServer::AcceptThread, this, 0, nullptr));
    return acceptThread_ != nullptr;
}

// Each step resets what it released, so a second call, such as the destructor's, finds nothing
// left to do.
void ReplyServer::Stop() {
    {
        Lock lock(lock_);
        stopping_ = true;
    }
    if (acceptThread_ != nullptr) {
        WaitForSingleObject(acceptThread_, INFINITE);
        CloseHandle(acceptThread_);
        acceptThread_ = nullptr;
    }
    if (listener_ != static_cast<std::uintptr_t>(INVALID_SOCKET)) {
        closesocket(static_cast<SOCKET>(listener_));
        listener_ = static_cast<std::uintptr_t>(INVALID_SOCKET);
    }
    // No connection is added any more; the threads see the flag and end.
    std::vector<std::uintptr_t> sockets;
    std::vector<HANDLE> threads;
    {
        // Only the swap is done under the lock. Connection threads take the same lock to read the
        // stop flag, so waiting for them while holding it would never end.
        Lock lock(lock_);
        sockets.swap(sockets_);
        threads.swap(threads_);
    }
    for (HANDLE thread : threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    // Closed only now that no thread uses them, so no handle is reused under one.
    for (std::uintptr_t socket : sockets) {
        closesocket(static_cast<SOCKET>(socket));
    }
    if (winsockStarted_) {
        WSACleanup();
        winsockStarted_ = false;
    }
}

std::wstring ReplyServer::Host() const {
    return L"127.0.0.1:" + std::to_wstring(port_);
}

std::string ReplyServer::LastTarget() const {
    Lock lock(lock_);
    return lastTarget_;
}

bool ReplyServer::Stopping() const {
    Lock lock(lock_);
    return stopping_;
}

long ReplyServer::RequestCount() const {
    Lock lock(lock_);
    return requests_;
}

unsigned __stdcall ReplyServer::AcceptThread(void* self) {
    auto* server = static_cast<ReplyServer*>(self);
    const auto listener = static_cast<SOCKET>(server->listener_);
    while (!server->Stopping()) {
        if (!Readable(listener)) {
            continue;
        }
        const SOCKET client = accept(listener, nullptr, nullptr);
        if (client == INVALID_SOCKET) {
            continue;
        }
        const BOOL noDelay = TRUE;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
        // Held to the end of this round, so the new thread cannot get past its first look at the
        // stop flag before both lists have its entries.
        Lock lock(server->lock_);
        if (server->stopping_) {
            closesocket(client);
            return 0;
        }
        auto* start = new ConnectionStart{server, client};
        const auto thread =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ReplyServer::ConnectionThread, start, 0, nullptr));
        if (thread == nullptr) {
            delete start;
            closesocket(client);
            continue;
        }
        server->sockets_.push_back(client);
        server->threads_.push_back(thread);
    }
    return 0;
}

unsigned __stdcall ReplyServer::ConnectionThread(void* context) {
    auto* start = static_cast<ConnectionStart*>(context);
    ReplyServer* server = start->server;
    const std::uintptr_t socket = start->socket;
    delete start;
    server->Serve(socket);
    return 0;
}

void ReplyServer::Serve(std::uintptr_t handle) {
    const SOCKET socket = static_cast<SOCKET>(handle);
    std::string buffer;
    char chunk[8192];
    for (;;) {
        // The last read may have brought the next request along, so the buffer is searched before
        // waiting for more.
        size_t end = buffer.find("\r\n\r\n");
        while (end == std::string::npos) {
            if (Stopping()) {
                return;
            }
            if (!Readable(socket)) {
                continue;
            }
            const int got = recv(socket, chunk, sizeof(chunk), 0);
            if (got <= 0) {
                return;
            }
            buffer.append(chunk, static_cast<size_t>(got));
            end = buffer.find("\r\n\r\n");
        }
        // "GET /path?query HTTP/1.1"
        const size_t first = buffer.find(' ');
        // In "GET /a?b HTTP/1.1" the spaces are at 3 and 8, which gives the 4 characters from 4
        // on, "/a?b".
        const size_t second = first == std::string::npos ? std::string::npos : buffer.find(' ', first + 1);
        {
            // Done before the reply is sent, so a client that has its reply finds its request
            // already counted.
            Lock lock(lock_);
            if (second != std::string::npos && second < end) {
                lastTarget_ = buffer.substr(first + 1, second - first - 1);
            }
            ++requests_;
        }
        buffer.erase(0, end + 4);
        if (!SendAll(socket, reply_)) {
            return;
        }
    }
}

} // namespace testing_support
