#pragma once

#include <windows.h>
#include <wininet.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/ConnectionSettings.h"
#include "net/UniqueHinternet.h"
#include "utils/BoundedThread.h"

namespace net {

// Where a client connects: parsed from "name", "name:port", "http://name[:port]" or "https://name[:port]".
struct HttpHost {
    std::wstring name;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
    bool secure = false;
};

// Refuses an empty name, a port that is not 1..65535 in decimal digits, any scheme but http and https,
// and anything after the host (paths, queries, user names).
[[nodiscard]] bool ParseHttpHost(std::wstring_view text, HttpHost& host);

// Whether the host is this computer: "localhost" or an address 127.x.x.x.
[[nodiscard]] bool IsThisComputer(const HttpHost& host);

// How reading a reply ended.
enum class ReplyResult {
    Ok,
    NoReply,     // nothing to read: no request is waiting for its reply, or the reply's body or text is empty
    TimedOut,    // the connection or the reply did not come in time
    Refused,     // the host refused the connection: nothing listens there
    Closed,      // the server reset or broke off the connection before its reply was complete
    Unreachable, // the request could not go out: the host's name unknown, no route to it
    Unreadable,  // larger than the caps, or a compressed stream that starts well and then breaks
    HttpError,   // a status other than 200; LastStatus() tells which
};

// One WinInet connection to one host with its proxy and time-out settings. Not for use by two threads at once.
//
// Every request is sent without cookies, without WinInet's cache (the users' texts are in the requests and
// replies) and without following redirects (a redirect would take the text to another host). A reply must
// arrive in full within ExchangeBound() of the request being sent; one that does not, or that is refused, has
// its connection dropped rather than read to its end.
class HttpClient {
public:
    // Larger replies are refused, before and after decompression.
    static constexpr std::size_t kMaxBodyBytes = 16u * 1024u * 1024u;
    static constexpr std::size_t kMaxDecodedBytes = 16u * 1024u * 1024u;
    // Added to the caller's flags on every request.
    static constexpr DWORD kAlwaysFlags =
        INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_AUTO_REDIRECT;
    // The bound of a whole exchange when the time-out is the system's.
    static constexpr DWORD kDefaultExchangeBound = 10000;

    HttpClient() = default;
    ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // WinInet INTERNET_FLAG_* values for every request; INTERNET_FLAG_SECURE is added for https hosts.
    void SetRequestFlags(DWORD flags) { requestFlags_ = flags; }
    // Connect, send and receive time-out in milliseconds; 0 keeps the system's defaults. Applies from the next Open.
    void SetTimeout(DWORD milliseconds) { timeout_ = milliseconds; }
    // Applies from the next Open. Only a manual proxy keeps the address and the credentials; a type
    // outside the enumeration counts as the system's settings.
    void SetProxy(ProxyType type, const std::wstring& host, unsigned port, const std::wstring& userName,
                  const std::wstring& password);
    // The time-out and the proxy of `connection`, from the next Open.
    void Configure(const ConnectionSettings& connection);

    [[nodiscard]] bool Open(const std::wstring& host);
    void Close();
    [[nodiscard]] bool IsOpen() const { return static_cast<bool>(connection_); }

    // method nullptr means GET; headers is a CRLF-separated block or nullptr. False when the request did not
    // go out; the read that follows then tells why.
    [[nodiscard]] bool SendRequest(const wchar_t* method, const std::wstring& path, const wchar_t* headers,
                                   const void* body, DWORD bodyLength);
    // The body of a 200 reply as text, decompressed when labelled "gzip" or "deflate".
    [[nodiscard]] ReplyResult ReadReply(std::wstring& text);
    // The body of the last reply as bytes, whatever its status, decompressed like ReadReply (downloaded audio).
    [[nodiscard]] ReplyResult ReadReplyBytes(std::string& bytes);
    // The body of a 200 reply as bytes, decompressed like ReadReply; any other status is HttpError, unread.
    [[nodiscard]] ReplyResult ReadOkReplyBytes(std::string& bytes);
    // The status of the last reply whose head arrived; 0 before that.
    [[nodiscard]] DWORD LastStatus() const { return lastStatus_; }

    // How long a whole exchange may take, from sending the request to the last byte of its reply: twice the
    // time-out (reaching the host and sending, then the reply), or kDefaultExchangeBound with the system's.
    [[nodiscard]] DWORD ExchangeBound() const { return timeout_ != 0 ? 2 * timeout_ : kDefaultExchangeBound; }

private:
    [[nodiscard]] bool ApplyTimeouts(HINTERNET handle) const;
    [[nodiscard]] ReplyResult ReadBody(std::string& body);
    [[nodiscard]] ReplyResult ReadDecodedBody(bool requireOk, std::string& body);
    // Lets go of the handles without reading what is left of the reply: WinInet would read a known length to
    // its end before reusing the connection, however long that takes. They are closed on a thread of their own.
    void Drop();
    struct Sending;
    static void CALLBACK OnStatus(HINTERNET handle, DWORD_PTR context, DWORD status, LPVOID info, DWORD infoLength);
    // Runs work on the client's own thread until the exchange's deadline; false when it overran.
    [[nodiscard]] bool RunUntilDeadline(std::function<void()> work);

    UniqueHinternet root_;
    UniqueHinternet connection_;
    UniqueHinternet request_;
    DWORD requestFlags_ = 0;
    DWORD timeout_ = 0;
    ProxyType proxyType_ = ProxyType::System;
    std::wstring proxyAddress_;
    std::wstring proxyUserName_;
    std::wstring proxyPassword_;
    bool secure_ = false;
    bool replyExpected_ = false;
    // What reading gives while no reply is expected: why the last request failed, or NoReply.
    ReplyResult sendFailure_ = ReplyResult::NoReply;
    DWORD lastStatus_ = 0;
    ULONGLONG deadline_ = 0; // tick count by which the reply must be complete
    // The thread requests are sent on; a new one after a send that never ended.
    std::unique_ptr<utils::BoundedThread> io_;
};

} // namespace net
