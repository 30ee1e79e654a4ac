#pragma once
// Owners of kernel handles, each released with its own call when the owner
// goes and never copied. Files and searches are empty when
// INVALID_HANDLE_VALUE; processes, threads and events when null.

#include <windows.h>

#include <utility>

template <BOOL(WINAPI* Release)(HANDLE), bool InvalidIsEmpty> class KernelHandle {
  public:
    KernelHandle() = default;
    explicit KernelHandle(HANDLE Handle) : handle_(Handle) {}
    KernelHandle(const KernelHandle&) = delete;
    KernelHandle& operator=(const KernelHandle&) = delete;
    KernelHandle(KernelHandle&& Other) noexcept : handle_(std::exchange(Other.handle_, Empty())) {}
    KernelHandle& operator=(KernelHandle&& Other) noexcept {
        if (this != &Other) {
            Close();
            handle_ = std::exchange(Other.handle_, Empty());
        }
        return *this;
    }
    ~KernelHandle() { Close(); }

    HANDLE Get() const { return handle_; }
    explicit operator bool() const { return handle_ != Empty(); }

  private:
    static HANDLE Empty() { return InvalidIsEmpty ? INVALID_HANDLE_VALUE : nullptr; }
    void Close() {
        if (handle_ != Empty())
            Release(std::exchange(handle_, Empty()));
    }

    HANDLE handle_ = Empty();
};

using FileHandle = KernelHandle<CloseHandle, true>;
using FindHandle = KernelHandle<FindClose, true>;
using ProcessHandle = KernelHandle<CloseHandle, false>;

// A file mapping is empty when null.
using MappingHandle = KernelHandle<CloseHandle, false>;

// A view of a file mapping, unmapped when the owner goes.
class MappedView {
  public:
    MappedView() = default;
    explicit MappedView(void* View) : view_(View) {}
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;
    MappedView(MappedView&& Other) noexcept : view_(std::exchange(Other.view_, nullptr)) {}
    MappedView& operator=(MappedView&& Other) noexcept {
        if (this != &Other) {
            if (view_)
                UnmapViewOfFile(view_);
            view_ = std::exchange(Other.view_, nullptr);
        }
        return *this;
    }
    ~MappedView() {
        if (view_)
            UnmapViewOfFile(view_);
    }

    const void* Get() const { return view_; }
    explicit operator bool() const { return view_ != nullptr; }

  private:
    void* view_ = nullptr;
};
