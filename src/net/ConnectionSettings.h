#pragma once
#include <cstdint>
#include <string>

namespace net {

// How a connection finds its proxy. The numbers are stored in Options.json.
enum class ProxyType : int {
    System = 0, // the system's proxy settings
    Direct = 1, // no proxy
    Manual = 2, // the host, port and credentials given here
};

// What an HTTP connection is opened with; copied from the user's settings.
struct ConnectionSettings {
    int timeout = 10000; // milliseconds; 0 or less keeps the system's time-outs
    ProxyType proxyType = ProxyType::System;
    std::wstring host;
    uint32_t port = 8080;
    std::wstring username;
    std::wstring password;
};

} // namespace net
