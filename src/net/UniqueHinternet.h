#pragma once

#include <windows.h>
#include <wininet.h>

#include <utility>

namespace net {

// Owns one WinInet handle and closes it when replaced or destroyed.
class UniqueHinternet {
public:
    UniqueHinternet() = default;
    explicit UniqueHinternet(HINTERNET handle) : handle_(handle) {}
    ~UniqueHinternet() { Reset(); }

    UniqueHinternet(const UniqueHinternet&) = delete;
    UniqueHinternet& operator=(const UniqueHinternet&) = delete;

    UniqueHinternet(UniqueHinternet&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHinternet& operator=(UniqueHinternet&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.handle_, nullptr));
        }
        return *this;
    }

    [[nodiscard]] HINTERNET Get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    void Reset(HINTERNET handle = nullptr) {
        if (handle_ != nullptr) {
            InternetCloseHandle(handle_);
        }
        handle_ = handle;
    }

private:
    HINTERNET handle_ = nullptr;
};

} // namespace net
