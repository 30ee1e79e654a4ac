/*
 * Computes SHA-256 over data given in pieces and writes the digest as lowercase hexadecimal. Add
 * completes a partial block held in FPending, passes whole blocks to AddBlocks, which folds them
 * into FState, and keeps the remainder for the next call. Between calls FPendingSize stays below
 * 64, which both Add and HexDigest rely on. HexDigest pads and finishes a copy, using the byte
 * count in FLength.
 */
#include "base/Sha256.h"

#include <cstring>

namespace {

constexpr std::size_t kBlockSize = 64;

constexpr std::uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// Written so that compilers make each of these one instruction (a rotate, a
// byte swap), with -Os as well.
inline std::uint32_t RotateRight(std::uint32_t Value, unsigned Bits) {
    // Bits must be 1 to 31: with 0 the left shift would be by 32, which is undefined for a 32-bit
    // value. The calls here pass 2 to 25.
    return (Value >> Bits) | (Value << (32 - Bits));
}

inline std::uint32_t LoadBigEndian(const unsigned char* Bytes) {
    // Each byte is widened before its shift; as a plain int, a first byte of 0x80 or more shifted
    // by 24 would reach the sign bit.
    return (static_cast<std::uint32_t>(Bytes[0]) << 24) |
           (static_cast<std::uint32_t>(Bytes[1]) << 16) |
           (static_cast<std::uint32_t>(Bytes[2]) << 8) | static_cast<std::uint32_t>(Bytes[3]);
}

// One round: D and H take their new values; the caller turns the roles.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
Round(std::uint32_t A, std::uint32_t B, std::uint32_t C, std::uint32_t& D, std::uint32_t E,
      std::uint32_t F, std::uint32_t G, std::uint32_t& H, std::uint32_t ConstantAndWord) {
    const std::uint32_t Sum1 = RotateRight(E, 6) ^ RotateRight(E, 11) ^ RotateRight(E, 25);
    // Takes F's bit where E has a 1 and G's where E has a 0, without needing E's complement.
    const std::uint32_t Choose = G ^ (E & (F ^ G));
    const std::uint32_t T1 = H + Sum1 + Choose + ConstantAndWord;
    const std::uint32_t Sum0 = RotateRight(A, 2) ^ RotateRight(A, 13) ^ RotateRight(A, 22);
    // A bit is set here when at least two of A, B and C have it.
    const std::uint32_t Majority = (A & B) | (C & (A | B));
    D += T1;
    // H is overwritten last because T1 needs its old value.
    H = T1 + Sum0 + Majority;
}

} // namespace

Sha256::Sha256() {
    std::memcpy(FState, kInitialState, sizeof FState);
}

void Sha256::AddBlocks(const unsigned char* Blocks, std::size_t Count) {
    std::uint32_t Schedule[64];
    for (; Count != 0; --Count, Blocks += kBlockSize) {
        for (std::size_t I = 0; I < 16; ++I)
            Schedule[I] = LoadBigEndian(Blocks + 4 * I);
        // Each word builds on those 2, 7, 15 and 16 places before it, so the order must be
        // ascending. The unsigned sums wrap at 32 bits, as the algorithm requires.
        for (std::size_t I = 16; I < 64; ++I) {
            const std::uint32_t Back15 = Schedule[I - 15];
            const std::uint32_t Back2 = Schedule[I - 2];
            const std::uint32_t Sigma0 =
                RotateRight(Back15, 7) ^ RotateRight(Back15, 18) ^ (Back15 >> 3);
            const std::uint32_t Sigma1 =
                RotateRight(Back2, 17) ^ RotateRight(Back2, 19) ^ (Back2 >> 10);
            Schedule[I] = Sigma1 + Schedule[I - 7] + Sigma0 + Schedule[I - 16];
        }

        std::uint32_t A = FState[0], B = FState[1], C = FState[2], D = FState[3];
        std::uint32_t E = FState[4], F = FState[5], G = FState[6], H = FState[7];
        // Eight rounds a turn, the letters' roles turning instead of their
        // values moving: no copies between rounds.
        for (std::size_t I = 0; I < 64; I += 8) {
            // A round leaves the new A in H and the new E in D, so the next call passes H first
            // and D fifth. After eight calls every letter is back in its own role, which lets the
            // loop repeat and the sums below match.
            Round(A, B, C, D, E, F, G, H, kRoundConstants[I] + Schedule[I]);
            Round(H, A, B, C, D, E, F, G, kRoundConstants[I + 1] + Schedule[I + 1]);
            Round(G, H, A, B, C, D, E, F, kRoundConstants[I + 2] + Schedule[I + 2]);
            Round(F, G, H, A, B, C, D, E, kRoundConstants[I + 3] + Schedule[I + 3]);
            Round(E, F, G, H, A, B, C, D, kRoundConstants[I + 4] + Schedule[I + 4]);
            Round(D, E, F, G, H, A, B, C, kRoundConstants[I + 5] + Schedule[I + 5]);
            Round(C, D, E, F, G, H, A, B, kRoundConstants[I + 6] + Schedule[I + 6]);
            Round(B, C, D, E, F, G, H, A, kRoundConstants[I + 7] + Schedule[I + 7]);
        }
        // Adding to the state from before the block, rather than replacing it, chains each block
        // to those before it.
        FState[0] += A;
        FState[1] += B;
        FState[2] += C;
        FState[3] += D;
        FState[4] += E;
        FState[5] += F;
        FState[6] += G;
        FState[7] += H;
    }
}

void Sha256::Add(const void* Data, std::size_t Size) {
    if (Size == 0)
        return; // Data may then be null, which memcpy must not see
    const unsigned char* Bytes = static_cast<const unsigned char*>(Data);
    FLength += Size;
    if (FPendingSize != 0) {
        // With 60 bytes pending and 10 new ones, 4 complete the block and the other 6 end up
        // pending.
        const std::size_t Taken =
            Size < kBlockSize - FPendingSize ? Size : kBlockSize - FPendingSize;
        std::memcpy(FPending + FPendingSize, Bytes, Taken);
        FPendingSize += Taken;
        Bytes += Taken;
        Size -= Taken;
        if (FPendingSize < kBlockSize)
            return;
        AddBlocks(FPending, 1);
        FPendingSize = 0;
    }
    // Whole blocks straight from the caller's buffer: no copy.
    AddBlocks(Bytes, Size / kBlockSize);
    // Bytes moves before Size is cut down, since the step is worked out from the full Size: 150
    // bytes advance it by 128 and leave 22.
    Bytes += Size - Size % kBlockSize;
    Size %= kBlockSize;
    if (Size != 0) {
        std::memcpy(FPending, Bytes, Size);
        FPendingSize = Size;
    }
}

std::string Sha256::HexDigest() const {
    // The padding goes to a copy, so the hash itself can go on.
    Sha256 Final = *this;
    const std::uint64_t Bits = FLength * 8;
    // 0x80, then zeros up to 8 bytes before a block's end, then the
    // message's length in bits.
    unsigned char Tail[kBlockSize + 8] = {0x80};
    // The length must fit behind the 0x80 byte, otherwise the padding runs into a second block.
    // With 55 bytes pending there are 0 zeros and one block is enough; with 56 there are 63, and
    // the tail fills all 72 bytes of Tail.
    const std::size_t Zeros =
        (FPendingSize < kBlockSize - 8 ? kBlockSize - 8 : 2 * kBlockSize - 8) - FPendingSize - 1;
    // The length goes in with its highest byte first, as the block's words are read.
    for (std::size_t I = 0; I < 8; ++I)
        Tail[1 + Zeros + I] = static_cast<unsigned char>(Bits >> (56 - 8 * I));
    // The padded message ends exactly on a block boundary, so this call leaves nothing pending and
    // Final.FState is the finished hash.
    Final.Add(Tail, 1 + Zeros + 8);

    static const char kDigits[] = "0123456789abcdef";
    std::string Text(64, '0');
    for (std::size_t I = 0; I < 32; ++I) {
        // Takes each state word from its highest byte down: byte 5 is word 1 shifted right by 16.
        const std::uint32_t Byte = (Final.FState[I / 4] >> (24 - 8 * (I % 4))) & 0xFF;
        Text[2 * I] = kDigits[Byte >> 4];
        Text[2 * I + 1] = kDigits[Byte & 15];
    }
    return Text;
}

std::string Sha256Hex(const std::string& Text) {
    Sha256 Hash;
    Hash.Add(Text);
    return Hash.HexDigest();
}
