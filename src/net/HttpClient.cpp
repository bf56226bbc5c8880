#include "net/HttpClient.h"

#include "utils/TextConversion.h"
#include "utils/Thread.h"

#include <zlib.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <algorithm>
#include <cwchar>

namespace net {
namespace {

constexpr wchar_t kUserAgent[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";
constexpr std::size_t kFirstInflateChunk = 64 * 1024;
// How much earlier than its time-out a wait may end by the system's timer.
constexpr ULONGLONG kTimerSlack = 50;

bool EqualsAsciiNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i] >= L'A' && a[i] <= L'Z' ? static_cast<wchar_t>(a[i] - L'A' + L'a') : a[i];
        wchar_t y = b[i] >= L'A' && b[i] <= L'Z' ? static_cast<wchar_t>(b[i] - L'A' + L'a') : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool IsValidHostName(std::wstring_view name) {
    if (name.empty()) {
        return false;
    }
    for (wchar_t c : name) {
        if (c <= L' ' || c == 0x7F || std::wcschr(L"/\\?#@:[]%", c) != nullptr) {
            return false;
        }
    }
    return true;
}

bool ParsePort(std::wstring_view digits, INTERNET_PORT& port) {
    if (digits.empty() || digits.size() > 5) {
        return false;
    }
    unsigned value = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - L'0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<INTERNET_PORT>(value);
    return true;
}

void WipeString(std::wstring& text) {
    if (!text.empty()) {
        SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    }
    text.clear();
}

// Whether a body labelled with a content encoding really starts like such a stream. A body that does not is
// taken as sent; one that does must decode, or the reply is broken.
bool LooksLikeGzip(const std::string& body) {
    return body.size() >= 2 && static_cast<unsigned char>(body[0]) == 0x1F &&
           static_cast<unsigned char>(body[1]) == 0x8B;
}

bool LooksLikeZlib(const std::string& body) {
    if (body.size() < 2) {
        return false;
    }
    unsigned cmf = static_cast<unsigned char>(body[0]);
    unsigned flg = static_cast<unsigned char>(body[1]);
    return (cmf & 0x0F) == Z_DEFLATED && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

// Inflates a whole stream into at most kMaxDecodedBytes. sizeHint only sizes the first buffer: it comes from
// the sender and may lie.
bool Inflate(const std::string& input, int windowBits, std::size_t sizeHint, std::string& output) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        return false;
    }
    std::string buffer;
    std::size_t used = 0;
    std::size_t next = sizeHint != 0 ? std::min(sizeHint, HttpClient::kMaxDecodedBytes) : kFirstInflateChunk;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    int result = Z_OK;
    while (result == Z_OK || result == Z_BUF_ERROR) {
        if (used == buffer.size()) {
            if (buffer.size() > HttpClient::kMaxDecodedBytes) {
                break;
            }
            // One byte past the cap, so that a stream that needs more shows as too large.
            buffer.resize(std::min(std::max(next, buffer.size() * 2), HttpClient::kMaxDecodedBytes + 1));
        }
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data() + used);
        stream.avail_out = static_cast<uInt>(buffer.size() - used);
        result = inflate(&stream, Z_NO_FLUSH);
        used = buffer.size() - stream.avail_out;
        if (result == Z_BUF_ERROR && stream.avail_in == 0) {
            break; // the stream was cut short
        }
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END || used > HttpClient::kMaxDecodedBytes) {
        return false;
    }
    buffer.resize(used);
    output = std::move(buffer);
    return true;
}

// Replaces body by its decoded form; false when the body is a stream of that encoding that cannot be decoded.
bool DecodeBody(std::wstring_view encoding, std::string& body) {
    std::string decoded;
    if (encoding == L"gzip") {
        if (!LooksLikeGzip(body) || body.size() < 4) {
            return true;
        }
        const auto* tail = reinterpret_cast<const unsigned char*>(body.data() + body.size() - 4);
        std::size_t sizeHint = tail[0] | (tail[1] << 8) | (tail[2] << 16) | (static_cast<std::size_t>(tail[3]) << 24);
        if (!Inflate(body, MAX_WBITS + 16, sizeHint, decoded)) {
            return false;
        }
    } else if (encoding == L"deflate") {
        if (!LooksLikeZlib(body)) {
            return true;
        }
        if (!Inflate(body, MAX_WBITS, 0, decoded)) {
            return false;
        }
    } else {
        return true;
    }
    body = std::move(decoded);
    return true;
}

// What a WinInet error says about an exchange that failed with it; `otherwise` for errors that say nothing.
ReplyResult FailureOf(DWORD error, ReplyResult otherwise) {
    switch (error) {
    case ERROR_INTERNET_TIMEOUT:
    case WSAETIMEDOUT: // what Wine's WinInet passes on from a read that timed out
        return ReplyResult::TimedOut;
    case ERROR_INTERNET_CANNOT_CONNECT:
        return ReplyResult::Refused;
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
        return ReplyResult::Closed;
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
        return ReplyResult::Unreachable;
    default:
        return otherwise;
    }
}

// The handles of a dropped exchange, closed by a thread of their own.
struct DroppedHandles {
    UniqueHinternet request;
    UniqueHinternet connection;
    UniqueHinternet root;

    void Close() {
        request.Reset();
        connection.Reset();
        root.Reset();
    }
};

} // namespace

bool ParseHttpHost(std::wstring_view text, HttpHost& host) {
    HttpHost parsed;
    std::wstring_view rest = text;
    std::size_t schemeEnd = rest.find(L"://");
    if (schemeEnd != std::wstring_view::npos) {
        std::wstring_view scheme = rest.substr(0, schemeEnd);
        if (EqualsAsciiNoCase(scheme, L"https")) {
            parsed.secure = true;
            parsed.port = INTERNET_DEFAULT_HTTPS_PORT;
        } else if (!EqualsAsciiNoCase(scheme, L"http")) {
            return false;
        }
        rest.remove_prefix(schemeEnd + 3);
    }
    std::size_t colon = rest.find(L':');
    std::wstring_view name = rest.substr(0, colon);
    if (!IsValidHostName(name)) {
        return false;
    }
    if (colon != std::wstring_view::npos && !ParsePort(rest.substr(colon + 1), parsed.port)) {
        return false;
    }
    parsed.name.assign(name);
    host = std::move(parsed);
    return true;
}

bool IsThisComputer(const HttpHost& host) {
    if (EqualsAsciiNoCase(host.name, L"localhost")) {
        return true;
    }
    std::wstring_view rest(host.name);
    if (!rest.starts_with(L"127.")) {
        return false;
    }
    rest.remove_prefix(4);
    return !rest.empty() && rest.find_first_not_of(L"0123456789.") == std::wstring_view::npos;
}

HttpClient::~HttpClient() {
    Close();
    WipeString(proxyPassword_);
}

void HttpClient::SetProxy(ProxyType type, const std::wstring& host, unsigned port, const std::wstring& userName,
                          const std::wstring& password) {
    const bool known = type == ProxyType::System || type == ProxyType::Direct || type == ProxyType::Manual;
    proxyType_ = known ? type : ProxyType::System;
    // Credentials given for one named proxy must not follow the client to another one.
    proxyAddress_.clear();
    proxyUserName_.clear();
    WipeString(proxyPassword_);
    if (proxyType_ != ProxyType::Manual) {
        return;
    }
    proxyAddress_ = host + L":" + std::to_wstring(port);
    proxyUserName_ = userName;
    proxyPassword_ = password;
}

void HttpClient::Configure(const ConnectionSettings& connection) {
    SetTimeout(connection.timeout > 0 ? static_cast<DWORD>(connection.timeout) : 0);
    SetProxy(connection.proxyType, connection.host, connection.port, connection.username, connection.password);
}

bool HttpClient::ApplyTimeouts(HINTERNET handle) const {
    DWORD value = timeout_;
    for (DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT}) {
        if (!InternetSetOptionW(handle, option, &value, sizeof(value))) {
            return false;
        }
    }
    return true;
}

bool HttpClient::Open(const std::wstring& host) {
    Close();
    HttpHost target;
    if (!ParseHttpHost(host, target)) {
        return false;
    }

    DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG;
    const wchar_t* proxyName = nullptr;
    const wchar_t* proxyBypass = nullptr;
    if (proxyType_ == ProxyType::Direct) {
        accessType = INTERNET_OPEN_TYPE_DIRECT;
    } else if (proxyType_ == ProxyType::Manual) {
        accessType = INTERNET_OPEN_TYPE_PROXY;
        proxyName = proxyAddress_.c_str();
        proxyBypass = L"<local>";
    }

    root_.Reset(InternetOpenW(kUserAgent, accessType, proxyName, proxyBypass, 0));
    if (!root_ || (timeout_ != 0 && !ApplyTimeouts(root_.Get()))) {
        Close();
        return false;
    }
    connection_.Reset(
        InternetConnectW(root_.Get(), target.name.c_str(), target.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    // Not every WinInet passes the root's time-outs down, so the connection gets them as well.
    if (!connection_ || (timeout_ != 0 && !ApplyTimeouts(connection_.Get()))) {
        Close();
        return false;
    }
    if (!proxyUserName_.empty()) {
        bool ok = InternetSetOptionW(connection_.Get(), INTERNET_OPTION_PROXY_USERNAME,
                                     const_cast<wchar_t*>(proxyUserName_.c_str()),
                                     static_cast<DWORD>(proxyUserName_.size())) != FALSE;
        // An empty password is set as well: Wine's WinInet crashes answering a proxy challenge without one.
        if (ok) {
            ok = InternetSetOptionW(connection_.Get(), INTERNET_OPTION_PROXY_PASSWORD,
                                    const_cast<wchar_t*>(proxyPassword_.c_str()),
                                    static_cast<DWORD>(proxyPassword_.size())) != FALSE;
        }
        if (!ok) {
            Close();
            return false;
        }
    }
    secure_ = target.secure;
    return true;
}

void HttpClient::Close() {
    request_.Reset();
    connection_.Reset();
    root_.Reset();
    replyExpected_ = false;
}

void HttpClient::Drop() {
    const auto dropped =
        std::make_shared<DroppedHandles>(DroppedHandles{std::move(request_), std::move(connection_), std::move(root_)});
    replyExpected_ = false;
    // The thread is let go at once: closing may wait on the network.
    utils::Thread closer;
    if (!closer.Start([dropped] { dropped->Close(); })) {
        // Without a thread the handles are closed here, whatever it costs.
        dropped->Close();
    }
}

// One request in flight, held by the client and by the work that sends it:
// the send may outlive its wait, and WinInet's callback reaches it through
// the request's context.
struct HttpClient::Sending {
    HINTERNET request = nullptr; // not owned while the client waits
    std::wstring headers;
    std::vector<char> body;
    std::atomic<bool> left{false}; // the request went out
    BOOL sent = FALSE;
    DWORD error = 0;                   // of a send that failed
    ULONGLONG took = 0;                // milliseconds the send took
    std::atomic<bool> orphaned{false}; // the client stopped waiting: the work closes the request
};

void CALLBACK HttpClient::OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
    if (status == INTERNET_STATUS_REQUEST_SENT && context != 0) {
        reinterpret_cast<Sending*>(context)->left.store(true);
    }
}

bool HttpClient::SendRequest(const wchar_t* method, const std::wstring& path, const wchar_t* headers, const void* body,
                             DWORD bodyLength) {
    request_.Reset();
    replyExpected_ = false;
    lastStatus_ = 0;
    sendFailure_ = ReplyResult::Unreachable;
    if (!connection_) {
        return false;
    }
    deadline_ = GetTickCount64() + ExchangeBound();
    const auto sending = std::make_shared<Sending>();
    if (headers != nullptr) {
        sending->headers = headers;
    }
    if (body != nullptr && bodyLength != 0) {
        sending->body.assign(static_cast<const char*>(body), static_cast<const char*>(body) + bodyLength);
    }
    const wchar_t* acceptTypes[] = {L"*/*", nullptr};
    const DWORD flags = requestFlags_ | kAlwaysFlags | (secure_ ? INTERNET_FLAG_SECURE : 0);
    request_.Reset(HttpOpenRequestW(connection_.Get(), method != nullptr ? method : L"GET", path.c_str(), nullptr,
                                    nullptr, acceptTypes, flags, reinterpret_cast<DWORD_PTR>(sending.get())));
    if (!request_) {
        return false;
    }
    sending->request = request_.Get();

    // Sending connects and, for https, shakes hands, which Wine's WinInet does
    // without its time-outs: the send runs on a thread of its own, waited for
    // until the exchange's deadline.
    const bool finished = RunUntilDeadline([sending] {
        InternetSetStatusCallbackW(sending->request, &HttpClient::OnStatus);
        const ULONGLONG began = GetTickCount64();
        sending->sent = HttpSendRequestW(
            sending->request, sending->headers.empty() ? nullptr : sending->headers.c_str(),
            static_cast<DWORD>(sending->headers.size()), sending->body.empty() ? nullptr : sending->body.data(),
            static_cast<DWORD>(sending->body.size()));
        if (!sending->sent) {
            sending->error = GetLastError();
            sending->took = GetTickCount64() - began;
        }
        InternetSetStatusCallbackW(sending->request, nullptr);
        if (sending->orphaned.load()) {
            InternetCloseHandle(sending->request);
        }
    });
    if (!finished) {
        // The request is the stuck work's to close; the rest goes now.
        sending->orphaned.store(true);
        static_cast<void>(request_.Release());
        Drop();
        sendFailure_ = ReplyResult::TimedOut;
        return false;
    }
    if (!sending->sent) {
        // A request that left but got no answer (in time, or at all) is sent; its reply is what failed.
        const bool left = sending->left.load();
        sendFailure_ = FailureOf(sending->error, left ? ReplyResult::Closed : ReplyResult::Unreachable);
        // Wine's WinInet reports a reply that did not come within the time-out as an aborted connection,
        // as it does a reset: only the time it took tells them apart.
        if (sendFailure_ == ReplyResult::Closed && timeout_ != 0 && sending->took + kTimerSlack >= timeout_) {
            sendFailure_ = ReplyResult::TimedOut;
        }
        request_.Reset();
        return left;
    }
    sendFailure_ = ReplyResult::NoReply;
    replyExpected_ = true;
    return true;
}

bool HttpClient::RunUntilDeadline(std::function<void()> work) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline_) {
        return false;
    }
    if (!io_ || io_->GaveUp()) {
        io_ = std::make_unique<utils::BoundedThread>();
    }
    if (io_->Run(std::move(work), static_cast<DWORD>(deadline_ - now))) {
        return true;
    }
    // That thread is stuck; the next exchange gets a thread of its own.
    io_.reset();
    return false;
}

ReplyResult HttpClient::ReadBody(std::string& body) {
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline_) {
            return ReplyResult::TimedOut;
        }
        // A read waits at most until the exchange's deadline (where WinInet takes the time-out of a request).
        DWORD remaining = static_cast<DWORD>(deadline_ - now);
        static_cast<void>(
            InternetSetOptionW(request_.Get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &remaining, sizeof(remaining)));
        DWORD available = 0;
        if (!InternetQueryDataAvailable(request_.Get(), &available, 0, 0)) {
            return FailureOf(GetLastError(), ReplyResult::Closed);
        }
        if (available == 0) {
            return ReplyResult::Ok;
        }
        // Reading one byte past the cap is enough to know the body is too large.
        const std::size_t room = kMaxBodyBytes + 1 - body.size();
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(available, room));
        const std::size_t old = body.size();
        body.resize(old + wanted);
        DWORD got = 0;
        if (!InternetReadFile(request_.Get(), body.data() + old, wanted, &got)) {
            return FailureOf(GetLastError(), ReplyResult::Closed);
        }
        body.resize(old + got);
        if (got == 0) {
            return ReplyResult::Ok;
        }
        if (body.size() > kMaxBodyBytes) {
            return ReplyResult::Unreadable;
        }
    }
}

ReplyResult HttpClient::ReadDecodedBody(bool requireOk, std::string& body) {
    body.clear();
    if (!request_ || !replyExpected_) {
        return sendFailure_;
    }
    replyExpected_ = false;

    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    if (HttpQueryInfoW(request_.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize,
                       nullptr)) {
        lastStatus_ = status;
    }
    if (requireOk && lastStatus_ != HTTP_STATUS_OK) {
        // The body of an error is not wanted: the connection goes rather than read it.
        Drop();
        return lastStatus_ != 0 ? ReplyResult::HttpError : ReplyResult::Closed;
    }

    ReplyResult result = ReadBody(body);
    if (result == ReplyResult::Ok && body.empty()) {
        result = ReplyResult::NoReply;
    }
    // Longer values cannot be one of the two names; the query then fails and the body stays as it is.
    wchar_t encoding[32] = L"Content-Encoding";
    DWORD encodingSize = sizeof(encoding);
    if (result == ReplyResult::Ok &&
        HttpQueryInfoW(request_.Get(), HTTP_QUERY_CUSTOM, encoding, &encodingSize, nullptr) &&
        !DecodeBody(encoding, body)) {
        result = ReplyResult::Unreadable;
    }
    if (result != ReplyResult::Ok) {
        body.clear();
        Drop();
        return result;
    }
    // A compressed body that holds nothing is no reply either.
    return body.empty() ? ReplyResult::NoReply : ReplyResult::Ok;
}

ReplyResult HttpClient::ReadReply(std::wstring& text) {
    text.clear();
    std::string body;
    const ReplyResult result = ReadDecodedBody(true, body);
    if (result != ReplyResult::Ok) {
        return result;
    }
    if (!utils::Utf8ToWide(body.data(), body.size(), text) || text.empty()) {
        return ReplyResult::NoReply;
    }
    // Text further on stops at a zero character; the reply is kept whole with the replacement character.
    std::replace(text.begin(), text.end(), L'\0', L'\uFFFD');
    return ReplyResult::Ok;
}

ReplyResult HttpClient::ReadReplyBytes(std::string& bytes) {
    return ReadDecodedBody(false, bytes);
}

ReplyResult HttpClient::ReadOkReplyBytes(std::string& bytes) {
    return ReadDecodedBody(true, bytes);
}

} // namespace net
