#pragma once
// Owners for the system's handles: each one closes what it holds when it is
// destroyed or given another handle. Move-only, so a handle has one owner.

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <oleauto.h>

#include <utility>

namespace utils {

template <typename T> constexpr T NullHandle() {
    return T{};
}

inline HANDLE InvalidHandleValue() {
    return INVALID_HANDLE_VALUE;
}

// Owns a handle of type T that `Close` frees; `Invalid` gives the value that
// means "no handle" (null unless said otherwise).
template <typename T, auto Close, T (*Invalid)() = &NullHandle<T>> class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(T handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }

    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }

    [[nodiscard]] T Get() const { return handle_; }
    [[nodiscard]] bool Valid() const { return handle_ != Invalid(); }
    explicit operator bool() const { return Valid(); }

    // Closes what is held and takes `handle` instead.
    void Reset(T handle = Invalid()) {
        const T old = std::exchange(handle_, handle);
        if (old != Invalid()) {
            Close(old);
        }
    }

    // Closes what is held now and tells whether the system did, for a close
    // whose failure matters (a file's last writes can fail there).
    [[nodiscard]] bool CloseChecked() {
        const T old = Release();
        return old == Invalid() || Close(old) != 0;
    }

    // Gives the handle up without closing it.
    [[nodiscard]] T Release() { return std::exchange(handle_, Invalid()); }

    // Closes what is held and hands out the empty slot, for functions that
    // return a new handle through a pointer.
    [[nodiscard]] T* Put() {
        Reset();
        return &handle_;
    }

private:
    T handle_ = Invalid();
};

using UniqueFile = UniqueHandle<HANDLE, &CloseHandle, &InvalidHandleValue>;
using UniqueFind = UniqueHandle<HANDLE, &FindClose, &InvalidHandleValue>;
using UniqueKey = UniqueHandle<HKEY, &RegCloseKey>;
using UniqueIcon = UniqueHandle<HICON, &DestroyIcon>;
using UniqueLibrary = UniqueHandle<HMODULE, &FreeLibrary>;
using UniqueKernelHandle = UniqueHandle<HANDLE, &CloseHandle>; // events, threads, processes
using UniqueFont = UniqueHandle<HFONT, &DeleteObject>;
using UniquePen = UniqueHandle<HPEN, &DeleteObject>;
using UniqueBrush = UniqueHandle<HBRUSH, &DeleteObject>;
using UniqueBitmap = UniqueHandle<HBITMAP, &DeleteObject>;
using UniqueRegion = UniqueHandle<HRGN, &DeleteObject>;
using UniqueMemoryDC = UniqueHandle<HDC, &DeleteDC>; // from CreateCompatibleDC
using UniqueMenu = UniqueHandle<HMENU, &DestroyMenu>;
using UniqueImageList = UniqueHandle<HIMAGELIST, &ImageList_Destroy>;
using UniqueBstr = UniqueHandle<BSTR, &SysFreeString>;
using UniqueLocalMemory = UniqueHandle<HLOCAL, &LocalFree>;
using UniqueCoTaskMemory = UniqueHandle<void*, &CoTaskMemFree>;

// A window's device context, released to the window it came from.
class ScopedDC {
public:
    explicit ScopedDC(HWND window) : window_(window), dc_(GetDC(window)) {}
    ~ScopedDC() {
        if (dc_ != nullptr) {
            ReleaseDC(window_, dc_);
        }
    }
    ScopedDC(const ScopedDC&) = delete;
    ScopedDC& operator=(const ScopedDC&) = delete;

    [[nodiscard]] HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_; // not owned
    HDC dc_;
};

// A window's whole device context (frame included), released to the window it came from.
class ScopedWindowDC {
public:
    explicit ScopedWindowDC(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
    ~ScopedWindowDC() {
        if (dc_ != nullptr) {
            ReleaseDC(window_, dc_);
        }
    }
    ScopedWindowDC(const ScopedWindowDC&) = delete;
    ScopedWindowDC& operator=(const ScopedWindowDC&) = delete;

    [[nodiscard]] HDC Get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_; // not owned
    HDC dc_;
};

// Selects an object into a device context and puts the previous one back when it goes.
class ScopedSelectObject {
public:
    ScopedSelectObject(HDC dc, HGDIOBJ object)
        : dc_(dc), previous_(object != nullptr ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelectObject() {
        if (previous_ != nullptr && previous_ != HGDI_ERROR) {
            SelectObject(dc_, previous_);
        }
    }
    ScopedSelectObject(const ScopedSelectObject&) = delete;
    ScopedSelectObject& operator=(const ScopedSelectObject&) = delete;

private:
    HDC dc_; // not owned
    HGDIOBJ previous_;
};

// A VARIANT, cleared when it goes or is filled again.
class UniqueVariant {
public:
    UniqueVariant() { VariantInit(&value_); }
    ~UniqueVariant() { VariantClear(&value_); }
    UniqueVariant(const UniqueVariant&) = delete;
    UniqueVariant& operator=(const UniqueVariant&) = delete;

    [[nodiscard]] const VARIANT& Get() const { return value_; }
    // Clears what is held and hands out the variant to be filled.
    [[nodiscard]] VARIANT* Put() {
        VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

// COM on this thread for as long as the object lives.
class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_MULTITHREADED)
        : initialised_(SUCCEEDED(CoInitializeEx(nullptr, model))) {}
    ~ComApartment() {
        if (initialised_) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    [[nodiscard]] bool Initialised() const { return initialised_; }

private:
    bool initialised_;
};

// Runs a function when the scope ends, for clean-up that is not a handle
// (wiping a secret before its memory is freed).
template <typename F> class ScopeExit {
public:
    explicit ScopeExit(F function) : function_(std::move(function)) {}
    ~ScopeExit() { function_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F function_;
};

} // namespace utils
