// SHA-256 against the published examples and, natively, the system's
// sha256sum; fed in pieces of every size, it gives what one call gives.
#include "base/Sha256.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// Bytes of every value, zero among them, in no regular order.
std::string MixedBytes(std::size_t Size) {
    std::string Bytes(Size, '\0');
    std::uint32_t State = 2463534242u;
    for (char& Byte : Bytes) {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        Byte = static_cast<char>(State >> 24);
    }
    return Bytes;
}

TEST(Sha256, GivesThePublishedDigests) {
    const struct {
        std::string Message;
        const char* Digest;
    } Cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the message's last block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrl"
         "mn"
         "opqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Message);
        EXPECT_EQ(Sha256Hex(Case.Message), Case.Digest);
        Sha256 Hash;
        Hash.Add(Case.Message.data(), Case.Message.size());
        EXPECT_EQ(Hash.HexDigest(), Case.Digest);
    }
}

TEST(Sha256, AMillionLettersFedInOddPieces) {
    const std::string Letters(1000, 'a');
    const std::size_t Pieces[] = {1, 3, 63, 65, 127, 999, 5, 129};
    Sha256 Hash;
    std::size_t Fed = 0;
    for (std::size_t I = 0; Fed < 1000000; ++I) {
        std::size_t Piece = Pieces[I % (sizeof Pieces / sizeof Pieces[0])];
        if (Piece > 1000000 - Fed)
            Piece = 1000000 - Fed;
        Hash.Add(Letters.data(), Piece);
        Fed += Piece;
    }
    EXPECT_EQ(Hash.HexDigest(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Three pieces split at every pair of offsets of a message of a little over
// three blocks: every way a piece can start and end against a block's edge.
TEST(Sha256, PiecesSplitAnywhereGiveTheOneCallDigest) {
    const std::string Message = MixedBytes(3 * 64 + 9);
    const std::string Whole = Sha256Hex(Message);
    for (std::size_t First = 0; First <= Message.size(); ++First) {
        for (std::size_t Second = First; Second <= Message.size(); ++Second) {
            Sha256 Hash;
            Hash.Add(Message.data(), First);
            Hash.Add(Message.data() + First, Second - First);
            Hash.Add(Message.data() + Second, Message.size() - Second);
            if (Hash.HexDigest() != Whole)
                FAIL() << "split at " << First << " and " << Second;
        }
    }
}

TEST(Sha256, ADigestTakenHalfWayLeavesTheHashGoingOn) {
    Sha256 Hash;
    Hash.Add(std::string("ab"));
    EXPECT_EQ(Hash.HexDigest(), Sha256Hex("ab"));
    EXPECT_EQ(Hash.HexDigest(), Sha256Hex("ab"));
    Hash.Add(nullptr, 0);
    Hash.Add(std::string("c"));
    EXPECT_EQ(Hash.HexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

#ifndef _WIN32
// Every length up to a little over two blocks, each end of the padding
// among them, and a larger file, as the system's own tool reads them.
TEST(Sha256, AgreesWithTheSystemsSha256sum) {
    const std::string Bytes = MixedBytes(1 << 20);
    std::vector<std::size_t> Lengths;
    for (std::size_t Length = 0; Length <= 2 * 64 + 2; ++Length)
        Lengths.push_back(Length);
    Lengths.push_back(Bytes.size() - 1);

    const std::string Folder = testing::TempDir();
    const std::string Prefix = "tovrin-sha256-" + std::to_string(getpid()) + "-";
    std::string Command = "cd '" + Folder + "' && sha256sum";
    for (const std::size_t Length : Lengths) {
        const std::string Name = Prefix + std::to_string(Length);
        std::ofstream(Folder + "/" + Name, std::ios::binary)
            .write(Bytes.data(), static_cast<std::streamsize>(Length));
        Command += " " + Name;
    }
    std::FILE* Output = popen((Command + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(Output, nullptr);
    std::string Listing;
    char Buffer[4096];
    for (std::size_t Read; (Read = std::fread(Buffer, 1, sizeof Buffer, Output)) != 0;)
        Listing.append(Buffer, Read);
    const int Status = pclose(Output);
    for (const std::size_t Length : Lengths)
        std::remove((Folder + "/" + Prefix + std::to_string(Length)).c_str());
    if (Status != 0 && Listing.empty())
        GTEST_SKIP() << "no sha256sum here";

    std::size_t LineStart = 0;
    for (const std::size_t Length : Lengths) {
        SCOPED_TRACE(Length);
        ASSERT_LT(LineStart, Listing.size());
        EXPECT_EQ(Listing.substr(LineStart, 64), Sha256Hex(Bytes.substr(0, Length)));
        LineStart = Listing.find('\n', LineStart) + 1;
    }
}
#endif

} // namespace
