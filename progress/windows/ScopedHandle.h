#pragma once
// The one guard of the Windows program's handles: a handle owned by one object, closed by that
// object's going, whichever way the code leaves its scope. For a kernel object (a file, an
// event, a mutex, a file mapping, a process, a thread, a token, a snapshot), TScopedHandle; for
// a GDI object (a font, a bitmap, a brush), TScopedGdiObject; for a device context made in
// memory (CreateCompatibleDC), TScopedMemoryDc.

#include <windows.h>

#include <utility>

namespace pyramona {

// A handle of type THandle, closed by Close(handle) when the guard goes or takes another.
// Empty holds none: Windows' functions give nullptr or INVALID_HANDLE_VALUE on failure, by
// function, and both are taken for none, so that a guard can take whatever a call returned.
// Movable, not copyable; any thread, one at a time.
template <typename THandle, auto Close>
class TScoped {
  public:
    TScoped() noexcept = default;
    explicit TScoped(THandle handle) noexcept : FHandle(handle) {}
    ~TScoped() { Reset(); }

    TScoped(TScoped&& other) noexcept : FHandle(other.Release()) {}
    TScoped& operator=(TScoped&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    TScoped(const TScoped&) = delete;
    TScoped& operator=(const TScoped&) = delete;

    THandle Get() const noexcept { return FHandle; }
    explicit operator bool() const noexcept { return !IsNone(FHandle); }

    // Closes the handle held, if any, and holds `handle` instead.
    void Reset(THandle handle = nullptr) noexcept {
        if (!IsNone(FHandle)) {
            Close(FHandle);
        }
        FHandle = handle;
    }

    // Gives the handle up without closing it: the caller owns it now.
    [[nodiscard]] THandle Release() noexcept { return std::exchange(FHandle, nullptr); }

  private:
    static bool IsNone(THandle handle) noexcept {
        return handle == nullptr || handle == reinterpret_cast<THandle>(INVALID_HANDLE_VALUE);
    }

    THandle FHandle = nullptr;
};

using TScopedHandle = TScoped<HANDLE, &CloseHandle>;
template <typename TGdiObject>
using TScopedGdiObject = TScoped<TGdiObject, &DeleteObject>;
using TScopedMemoryDc = TScoped<HDC, &DeleteDC>;

}  // namespace pyramona
