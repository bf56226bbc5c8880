#pragma once

#include <utility>

namespace utils {

// Owns one reference to a COM object (or any object with AddRef and Release).
// Put() hands out the address of the empty pointer for functions that return a
// new reference, as in QueryInterface(IID_PPV_ARGS(ptr.Put())).
template <typename T> class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { Reset(); }

    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ComPtr& operator=(ComPtr&& other) noexcept {
        if (this != &other) {
            Attach(std::exchange(other.ptr_, nullptr));
        }
        return *this;
    }

    [[nodiscard]] T* Get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    // Releases what is held and returns the slot for a new reference.
    [[nodiscard]] T** Put() {
        Reset();
        return &ptr_;
    }

    // Takes over a reference that the caller already owns.
    void Attach(T* object) {
        T* old = std::exchange(ptr_, object);
        if (old != nullptr) {
            old->Release();
        }
    }

    // Shares the object: adds a reference of its own.
    void Assign(T* object) {
        if (object != nullptr) {
            object->AddRef();
        }
        Attach(object);
    }

    // Gives up the reference without releasing it.
    [[nodiscard]] T* Detach() { return std::exchange(ptr_, nullptr); }

    void Reset() { Attach(nullptr); }

private:
    T* ptr_ = nullptr;
};

} // namespace utils
