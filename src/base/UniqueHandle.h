#pragma once
// One move-only owner for every kind of handle the program holds. The traits
// name the handle's type, its empty value and the call that lets it go:
//
//   struct Traits {
//       using Handle = HANDLE;
//       static Handle Empty() { return nullptr; }
//       static void Close(Handle Value) { CloseHandle(Value); }
//   };
//
// Empty() is a function because some empty values (INVALID_HANDLE_VALUE) are
// not constants. Most handles are empty when null and let go by one call:
// NullHandleTraits<Type, Call> says so. Copying an owner does not compile;
// moving one leaves the source empty. On Windows, letting a handle go keeps
// the caller's last-error value, so an owner that goes on a failure path
// does not change the reason read after it; elsewhere nothing here calls the
// system, so the template is built and tested on every platform.

#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

template <class Traits> class UniqueHandle {
  public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    explicit UniqueHandle(Handle Value) : FHandle(Value) {}
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& Other) noexcept : FHandle(Other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& Other) noexcept {
        if (this != &Other)
            Reset(Other.Release());
        return *this;
    }
    ~UniqueHandle() { Reset(); }

    Handle Get() const { return FHandle; }
    explicit operator bool() const { return FHandle != Traits::Empty(); }

    // Lets go of what is held, then holds Value.
    void Reset(Handle Value = Traits::Empty()) {
        const Handle Old = std::exchange(FHandle, Value);
        if (Old == Traits::Empty())
            return;
#ifdef _WIN32
        const DWORD Error = GetLastError();
        Traits::Close(Old);
        SetLastError(Error);
#else
        Traits::Close(Old);
#endif
    }
    // Hands the handle over to a new owner (the clipboard, a caller) without
    // closing it.
    Handle Release() {
        return std::exchange(FHandle, Traits::Empty());
    }
    // For an opening call that writes the handle through a pointer; whatever
    // was held is let go first.
    Handle* Receive() {
        Reset();
        return &FHandle;
    }

  private:
    Handle FHandle = Traits::Empty();
};

// A handle of type Object that is empty when null (or 0) and let go by
// CloseCall(handle).
template <class Object, auto CloseCall> struct NullHandleTraits {
    using Handle = Object;
    static Handle Empty() { return Handle{}; }
    static void Close(Handle Value) { CloseCall(Value); }
};
