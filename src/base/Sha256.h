#pragma once
// SHA-256 (FIPS 180-4), fed piece by piece, so that a file is hashed while
// it is copied and never needs to be held whole. Portable: no system call.

#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
  public:
    Sha256();

    // Appends Size bytes at Data to the message.
    void Add(const void* Data, std::size_t Size);
    void Add(const std::string& Text) { Add(Text.data(), Text.size()); }

    // The digest of everything added so far, as 64 lower-case hex digits.
    // The hash is left as it was, so more may be added after it.
    std::string HexDigest() const;

  private:
    void AddBlocks(const unsigned char* Blocks, std::size_t Count);

    std::uint32_t FState[8];
    std::uint64_t FLength = 0; // bytes added
    unsigned char FPending[64];
    std::size_t FPendingSize = 0; // bytes in FPending, always fewer than 64
};

// The digest of Text, as Sha256::HexDigest gives it.
std::string Sha256Hex(const std::string& Text);
