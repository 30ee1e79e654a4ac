#pragma once
// Owner of an open registry key: closed when the owner goes, never copied.
// The predefined roots (HKEY_LOCAL_MACHINE and the like) are never owned.

#include <windows.h>

#include <utility>

class RegistryKey {
  public:
    RegistryKey() = default;
    explicit RegistryKey(HKEY Key) : key_(Key) {}
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    RegistryKey(RegistryKey&& Other) noexcept : key_(std::exchange(Other.key_, nullptr)) {}
    RegistryKey& operator=(RegistryKey&& Other) noexcept {
        if (this != &Other) {
            Close();
            key_ = std::exchange(Other.key_, nullptr);
        }
        return *this;
    }
    ~RegistryKey() { Close(); }

    HKEY Get() const { return key_; }
    // For the opening call to fill in; whatever was held is closed first.
    HKEY* Receive() {
        Close();
        return &key_;
    }
    explicit operator bool() const { return key_ != nullptr; }

  private:
    void Close() {
        if (key_ != nullptr)
            RegCloseKey(std::exchange(key_, nullptr));
    }

    HKEY key_ = nullptr;
};
