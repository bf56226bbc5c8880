#include "support/FakeHttpServer.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <process.h>

#include <algorithm>
#include <type_traits>

namespace testing_support {
namespace {

// Checked before each read while the end of the head is still missing, so the buffer can pass this
// limit by one received chunk before the connection is dropped.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Compared with the declared Content-Length before the body is read, so a larger request is
// dropped without buffering up to its length.
constexpr std::size_t kMaxRequestBody = 64 * 1024 * 1024;
// Size of the filler block that is sent over and over when an EndlessBody reply has no body of its
// own.
constexpr std::size_t kEndlessChunk = 64 * 1024;

// ws2_32 is not among the libraries every test program links, so the few calls needed are looked up at run time.
struct WinsockApi {
    // Taking the types from the real declarations keeps signatures and calling conventions exact.
    // decltype does not evaluate its operand, so these lines create no link dependency on the
    // library.
    decltype(&::WSAStartup) startup = nullptr;
    decltype(&::WSACleanup) cleanup = nullptr;
    decltype(&::WSAGetLastError) lastError = nullptr;
    decltype(&::WSAEventSelect) eventSelect = nullptr;
    decltype(&::WSAEnumNetworkEvents) enumNetworkEvents = nullptr;
    decltype(&::socket) socket = nullptr;
    decltype(&::bind) bind = nullptr;
    decltype(&::listen) listen = nullptr;
    decltype(&::getsockname) getsockname = nullptr;
    decltype(&::accept) accept = nullptr;
    decltype(&::recv) recv = nullptr;
    decltype(&::send) send = nullptr;
    decltype(&::shutdown) shutdown = nullptr;
    decltype(&::closesocket) closesocket = nullptr;
    bool loaded = false;
};

template <typename Function> bool Resolve(HMODULE module, const char* name, Function& function) {
    // GetProcAddress returns null for an unknown name, so function is null whenever this reports
    // false.
    function = reinterpret_cast<Function>(GetProcAddress(module, name));
    return function != nullptr;
}

const WinsockApi& Winsock() {
    // Initialisation of a local static runs once even when several threads arrive together. The
    // module is never freed, which keeps the pointers valid until the process ends.
    static const WinsockApi api = [] {
        WinsockApi a;
        HMODULE module = LoadLibraryW(L"ws2_32.dll");
        // The chain stops at the first name that fails, leaving the later pointers null. Start
        // therefore refuses to run unless loaded is true, and no other method reaches these
        // pointers before Start has passed that check.
        a.loaded =
            module != nullptr && Resolve(module, "WSAStartup", a.startup) && Resolve(module, "WSACleanup", a.cleanup) &&
            Resolve(module, "WSAGetLastError", a.lastError) && Resolve(module, "WSAEventSelect", a.eventSelect) &&
            Resolve(module, "WSAEnumNetworkEvents", a.enumNetworkEvents) && Resolve(module, "socket", a.socket) &&
            Resolve(module, "bind", a.bind) && Resolve(module, "listen", a.listen) &&
            Resolve(module, "getsockname", a.getsockname) && Resolve(module, "accept", a.accept) &&
            Resolve(module, "recv", a.recv) && Resolve(module, "send", a.send) &&
            Resolve(module, "shutdown", a.shutdown) && Resolve(module, "closesocket", a.closesocket);
        return a;
    }();
    return api;
}

char LowerAscii(char c) {
    // Works on plain ASCII without the C locale, so header names compare the same on every
    // machine; 'G' becomes 'g' and bytes outside A to Z pass through.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // The size test has to come first: this form of std::equal takes no end for b and would read
    // past it if b were shorter.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// Strips blanks and tabs at both ends only, so " a b " gives "a b" and text of nothing but blanks
// gives an empty view. The result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

const char* ReasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        // Any other code still gets a word here, so the status line keeps its three parts.
        return "Status";
    }
}

bool HasHeader(const HeaderList& headers, std::string_view name) {
    // Tells a missing header from one with an empty value, which RecordedRequest::Header cannot do
    // because it returns an empty string for both.
    return std::any_of(headers.begin(), headers.end(), [name](const auto& h) { return EqualsNoCase(h.first, name); });
}

// The request line and header lines of one request, without the blank line.
bool ParseHead(std::string_view head, RecordedRequest& request) {
    // Without a line break lineEnd is npos, and substr then takes the whole text, which is how a
    // request with no headers and the last header line are handled.
    std::size_t lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    std::size_t first = line.find(' ');
    // For "GET /a HTTP/1.1" the blanks are at 3 and 6, so the target is the 2 characters from
    // position 4. With no first blank, second becomes npos too and the request is refused.
    std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    request.method.assign(line.substr(0, first));
    request.target.assign(line.substr(first + 1, second - first - 1));
    while (lineEnd != std::string_view::npos) {
        // Skips the line just handled and its two-byte line break. The loop ends after the line
        // that has no break behind it.
        head.remove_prefix(lineEnd + 2);
        lineEnd = head.find("\r\n");
        line = head.substr(0, lineEnd);
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            return false;
        }
        request.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                     std::string(Trim(line.substr(colon + 1))));
    }
    return true;
}

bool ParseLength(const std::string& text, std::size_t& length) {
    // An empty value is refused instead of being read as 0, and the digit limit bounds the number
    // before any arithmetic is done.
    if (text.empty() || text.size() > 12) {
        return false;
    }
    length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        // "120" builds up as 1, 12, 120. A sign or blank has already returned false, and length
        // may then hold a partial value, so callers must look at the result first.
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

} // namespace

std::string RecordedRequest::Path() const {
    std::string_view path = target;
    std::size_t scheme = path.find("://");
    if (scheme != std::string_view::npos && path.find('/') > scheme) {
        std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
    }
    return std::string(path.substr(0, path.find('?')));
}

std::string RecordedRequest::Query() const {
    std::size_t mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& header : headers) {
        if (EqualsNoCase(header.first, name)) {
            return header.second;
        }
    }
    return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
    // The qualification is needed because the member of the same name hides the free function
    // here.
    return testing_support::HasHeader(headers, name);
}

namespace {
// Upper bound on how long a missed socket event can hold up a connection or the accept loop before
// the call is tried again.
constexpr DWORD kPollMilliseconds = 50;
} // namespace

struct FakeHttpServer::Connection {
    FakeHttpServer* server = nullptr;
    SOCKET socket = INVALID_SOCKET;
    HANDLE socketEvent = nullptr;
    HANDLE thread = nullptr;
    int id = 0;
    bool reset = false; // ends with a reset rather than a graceful close

    // Waits for socket activity; false when the server stops. Wine's socket
    // events now and then miss data that arrives just as the selection is
    // made, so the wait also ends after a short while and the caller retries.
    bool Wait() const {
        // The stop event comes first because WaitForMultipleObjects reports the lowest signalled
        // index, so stopping wins over pending socket activity.
        HANDLE handles[] = {server->stopEvent_, socketEvent};
        const DWORD result = WaitForMultipleObjects(2, handles, FALSE, kPollMilliseconds);
        if (result == WAIT_OBJECT_0 + 1) {
            WSANETWORKEVENTS events{};
            Winsock().enumNetworkEvents(socket, socketEvent, &events); // also resets the event
            return true;
        }
        // A time-out counts as success and makes the caller try its socket call again; the stop
        // event or a failed wait gives false.
        return result == WAIT_TIMEOUT;
    }

    // Appends what arrived; false when the peer closed, on an error, or when the server stops.
    bool Receive(std::string& buffer) const {
        char chunk[16 * 1024];
        for (;;) {
            // The socket is non-blocking because of its event selection, so the read is tried
            // first and the thread waits only when nothing is there yet.
            int got = Winsock().recv(socket, chunk, sizeof(chunk), 0);
            if (got > 0) {
                buffer.append(chunk, static_cast<std::size_t>(got));
                return true;
            }
            if (got == 0 || Winsock().lastError() != WSAEWOULDBLOCK || !Wait()) {
                return false;
            }
        }
    }

    bool Send(std::string_view data) const {
        while (!data.empty()) {
            // send takes an int length, so large data goes out in pieces of at most 1 MiB.
            int chunk = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20));
            int sent = Winsock().send(socket, data.data(), chunk, 0);
            if (sent > 0) {
                // send may accept fewer bytes than offered; dropping just the accepted ones makes
                // the next round continue at the right place. Empty data never enters the loop and
                // counts as sent.
                data.remove_prefix(static_cast<std::size_t>(sent));
            } else if (Winsock().lastError() != WSAEWOULDBLOCK || !Wait()) {
                return false;
            }
        }
        return true;
    }

    // false when the server stops during the pause
    bool Pause(DWORD milliseconds) const {
        return WaitForSingleObject(server->stopEvent_, milliseconds) == WAIT_TIMEOUT;
    }
};

FakeHttpServer::FakeHttpServer() = default;

FakeHttpServer::~FakeHttpServer() {
    Stop();
}

std::wstring FakeHttpServer::Host() const {
    // The port is 0 until Start has succeeded, so ask for the host only after that.
    return L"127.0.0.1:" + std::to_wstring(port_);
}

void FakeHttpServer::SetReply(const std::string& path, FakeReply reply) {
    AcquireSRWLockExclusive(&lock_);
    // Replaces an earlier reply for the same path. ChooseReply looks up Path(), so a key
    // containing a query would not match.
    replies_[path] = std::move(reply);
    ReleaseSRWLockExclusive(&lock_);
}

void FakeHttpServer::SetHandler(Handler handler) {
    AcquireSRWLockExclusive(&lock_);
    handler_ = std::move(handler);
    ReleaseSRWLockExclusive(&lock_);
}

std::vector<RecordedRequest> FakeHttpServer::Requests() const {
    AcquireSRWLockShared(&lock_);
    // Copies under the lock, so the caller can go through the result while connection threads keep
    // recording.
    std::vector<RecordedRequest> copy = requests_;
    ReleaseSRWLockShared(&lock_);
    return copy;
}

// Polls the total recorded since the object was created, not since this call. The count is tested
// before the deadline, so a time-out of 0 still makes one check and a count of 0 succeeds at once.
bool FakeHttpServer::WaitForRequests(std::size_t count, DWORD timeoutMs) const {
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        AcquireSRWLockShared(&lock_);
        std::size_t have = requests_.size();
        ReleaseSRWLockShared(&lock_);
        if (have >= count) {
            return true;
        }
        if (GetTickCount64() >= deadline) {
            return false;
        }
        Sleep(5);
    }
}

FakeReply FakeHttpServer::ChooseReply(const RecordedRequest& request) const {
    AcquireSRWLockShared(&lock_);
    // The handler is copied so that the call below does not depend on handler_, which SetHandler
    // may replace meanwhile. An empty handler falls back to the replies by path.
    Handler handler = handler_;
    FakeReply reply;
    reply.status = 404;
    if (!handler) {
        auto found = replies_.find(request.Path());
        if (found != replies_.end()) {
            reply = found->second;
        }
    }
    ReleaseSRWLockShared(&lock_);
    // The handler runs outside the lock so that it may call back into the server.
    return handler ? handler(request) : reply;
}

bool FakeHttpServer::Start() {
    const WinsockApi& api = Winsock();
    // A non-null stop event marks a running server, so a second Start fails until Stop has cleared
    // it.
    if (stopEvent_ != nullptr || !api.loaded) {
        return false;
    }
    WSADATA data{};
    if (api.startup(MAKEWORD(2, 2), &data) != 0) {
        return false;
    }
    winsockStarted_ = true;
    // The results are tested together further down, and Stop undoes whichever of these steps
    // succeeded.
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    acceptEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    SOCKET listener = api.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    listener_ = listener;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port stays 0, which lets the system choose a free one; getsockname then writes the
    // chosen port back into address.
    address.sin_addr.S_un.S_un_b = {127, 0, 0, 1};
    int addressSize = sizeof(address);
    bool ok = stopEvent_ != nullptr && acceptEvent_ != nullptr && listener != INVALID_SOCKET &&
              api.bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
              api.listen(listener, SOMAXCONN) == 0 &&
              api.getsockname(listener, reinterpret_cast<sockaddr*>(&address), &addressSize) == 0 &&
              api.eventSelect(listener, acceptEvent_, FD_ACCEPT) == 0;
    if (ok) {
        // sin_port is in network byte order, so the two bytes are swapped: port 8080 is 0x1F90,
        // reads as 0x901F on a little-endian machine, and comes out as 0x1F90 again.
        port_ = static_cast<unsigned short>((address.sin_port >> 8) | ((address.sin_port & 0xFF) << 8));
        acceptThread_ = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &AcceptThread, this, 0, nullptr));
        ok = acceptThread_ != nullptr;
    }
    if (!ok) {
        Stop();
    }
    return ok;
}

// The order matters: signal, join the accept thread, join the connections, then close what they
// were using. Calls without a running server find nothing to do. The waits have no limit, so a
// handler must return before Stop can.
void FakeHttpServer::Stop() {
    if (stopEvent_ != nullptr) {
        // The event stays signalled until it is closed, so one call reaches every thread,
        // including one that begins waiting later.
        SetEvent(stopEvent_);
    }
    if (acceptThread_ != nullptr) {
        WaitForSingleObject(acceptThread_, INFINITE);
        CloseHandle(acceptThread_);
        acceptThread_ = nullptr;
    }
    // The accept thread is gone, so nothing adds connections any more.
    for (Connection* connection : connections_) {
        WaitForSingleObject(connection->thread, INFINITE);
        CloseHandle(connection->thread);
        CloseHandle(connection->socketEvent);
        delete connection;
    }
    connections_.clear();
    if (listener_ != INVALID_SOCKET) {
        Winsock().closesocket(listener_);
        listener_ = INVALID_SOCKET;
    }
    // Closed only after all joins, since the threads wait on these handles. Setting stopEvent_ to
    // null also permits a new Start.
    for (HANDLE* event : {&acceptEvent_, &stopEvent_}) {
        if (*event != nullptr) {
            CloseHandle(*event);
            *event = nullptr;
        }
    }
    if (winsockStarted_) {
        Winsock().cleanup();
        winsockStarted_ = false;
    }
}

unsigned __stdcall FakeHttpServer::AcceptThread(void* self) {
    static_cast<FakeHttpServer*>(self)->AcceptLoop();
    return 0;
}

void FakeHttpServer::AcceptLoop() {
    const WinsockApi& api = Winsock();
    for (;;) {
        // Accepts until the call would block, because one event can stand for several clients
        // already in the queue.
        SOCKET accepted = api.accept(listener_, nullptr, nullptr);
        if (accepted == INVALID_SOCKET) {
            HANDLE handles[] = {stopEvent_, acceptEvent_};
            if (api.lastError() != WSAEWOULDBLOCK) {
                return;
            }
            // As for connections, a missed accept event costs one short wait, not a hang.
            const DWORD result = WaitForMultipleObjects(2, handles, FALSE, kPollMilliseconds);
            if (result != WAIT_OBJECT_0 + 1 && result != WAIT_TIMEOUT) {
                return;
            }
            continue;
        }
        // Replies go out in more than one write; without this, Nagle's delay
        // makes every keep-alive request wait for the client's acknowledgement.
        const BOOL noDelay = TRUE;
        setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay), sizeof(noDelay));
        // Until it is added to connections_, this loop owns the object and must release socket,
        // event and memory itself on each failure. One failed connection does not end the loop.
        auto* connection = new Connection;
        connection->server = this;
        connection->socket = accepted;
        connection->socketEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        // The accepted socket inherits the listener's event selection; it gets its own.
        if (connection->socketEvent == nullptr ||
            api.eventSelect(accepted, connection->socketEvent, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
            api.closesocket(accepted);
            if (connection->socketEvent != nullptr) {
                CloseHandle(connection->socketEvent);
            }
            delete connection;
            continue;
        }
        AcquireSRWLockExclusive(&lock_);
        // Numbering goes on across Stop and a new Start, because the counter is not reset.
        connection->id = ++connectionCount_;
        ReleaseSRWLockExclusive(&lock_);
        connection->thread =
            reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &ConnectionThread, connection, 0, nullptr));
        if (connection->thread == nullptr) {
            api.closesocket(accepted);
            CloseHandle(connection->socketEvent);
            delete connection;
            continue;
        }
        // Needs no lock: only this thread adds entries, and Stop reads the list after this thread
        // has ended. Finished connections stay listed until then.
        connections_.push_back(connection);
    }
}

unsigned __stdcall FakeHttpServer::ConnectionThread(void* parameter) {
    auto* connection = static_cast<Connection*>(parameter);
    connection->server->Serve(*connection);
    if (connection->reset) {
        // Lingering for no time makes the close a reset.
        const linger abort{1, 0};
        setsockopt(connection->socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof(abort));
    } else {
        // A graceful close, so that the client reads everything that was sent before the end.
        Winsock().shutdown(connection->socket, SD_SEND);
    }
    Winsock().closesocket(connection->socket);
    connection->socket = INVALID_SOCKET;
    return 0;
}

void FakeHttpServer::SetSilent(bool silent) {
    AcquireSRWLockExclusive(&lock_);
    silent_ = silent;
    ReleaseSRWLockExclusive(&lock_);
}

void FakeHttpServer::Serve(Connection& connection) {
    AcquireSRWLockShared(&lock_);
    const bool silent = silent_;
    ReleaseSRWLockShared(&lock_);
    if (silent) {
        std::string ignored;
        while (connection.Receive(ignored)) {
            ignored.clear();
        }
        return;
    }
    std::string buffer;
    for (;;) {
        std::size_t headEnd = 0;
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (buffer.size() > kMaxHeaderBytes || !connection.Receive(buffer)) {
                return;
            }
            // Not a request line (a TLS handshake, say): a plain server hangs up.
            if (!buffer.empty() && (buffer[0] < 'A' || buffer[0] > 'Z')) {
                return;
            }
        }
        RecordedRequest request;
        request.connection = connection.id;
        if (!ParseHead(std::string_view(buffer).substr(0, headEnd), request)) {
            return;
        }
        buffer.erase(0, headEnd + 4);
        std::size_t length = 0;
        if (request.HasHeader("Content-Length") && !ParseLength(request.Header("Content-Length"), length)) {
            return;
        }
        if (length > kMaxRequestBody) {
            return;
        }
        while (buffer.size() < length) {
            if (!connection.Receive(buffer)) {
                return;
            }
        }
        request.body = buffer.substr(0, length);
        buffer.erase(0, length);

        FakeReply reply = ChooseReply(request);
        bool closeAfter = EqualsNoCase(request.Header("Connection"), "close");
        AcquireSRWLockExclusive(&lock_);
        requests_.push_back(std::move(request));
        ReleaseSRWLockExclusive(&lock_);

        if (reply.delayMs != 0 && !connection.Pause(reply.delayMs)) {
            return;
        }
        if (reply.behaviour == FakeReply::Behaviour::Reset) {
            connection.reset = true;
            return;
        }
        if (reply.behaviour == FakeReply::Behaviour::NeverAnswer) {
            std::string ignored;
            while (connection.Receive(ignored)) {
                ignored.clear();
            }
            return;
        }

        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
        for (const auto& [name, value] : reply.headers) {
            head += name + ": " + value + "\r\n";
            closeAfter = closeAfter || (EqualsNoCase(name, "Connection") && EqualsNoCase(value, "close"));
        }
        if (reply.behaviour == FakeReply::Behaviour::EndlessBody) {
            // With a Content-Length of its own the reply claims to end and keeps the connection open.
            head += testing_support::HasHeader(reply.headers, "Content-Length") ? "\r\n" : "Connection: close\r\n\r\n";
            std::string chunk = reply.body.empty() ? std::string(kEndlessChunk, 'x') : reply.body;
            if (connection.Send(head)) {
                while (connection.Send(chunk)) {
                }
            }
            return;
        }
        if (!testing_support::HasHeader(reply.headers, "Content-Length")) {
            head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        }
        head += "\r\n";
        if (reply.behaviour == FakeReply::Behaviour::Drip) {
            if (!connection.Send(head)) {
                return;
            }
            for (char byte : reply.body) {
                if (!connection.Pause(reply.dripMs) || !connection.Send(std::string_view(&byte, 1))) {
                    return;
                }
            }
            continue;
        }
        if (!connection.Send(head) || !connection.Send(reply.body) || closeAfter) {
            return;
        }
    }
}

} // namespace testing_support
