#pragma once
// Text from a call that writes into a caller's buffer and returns a
// length, grown until the text fits. Such calls tell a text that did not fit
// in different ways: some return the size they need (GetFullPathNameA), some
// fill the buffer to its end and return its size or one less
// (GetModuleFileNameA, GetPrivateProfileStringA). A length that reaches the
// buffer's last character is taken as cut off either way, and the call is
// made again with a larger buffer.

#include <cstddef>
#include <string>
#include <vector>

// Fill(Char* Buffer, std::size_t Size) returns the length it wrote (or the
// size it needs); 0 gives the empty text, as from a failed call.
template <class Char = char, class Fill>
std::basic_string<Char> TextOfGrowingBuffer(Fill&& Call, std::size_t InitialSize = 260) {
    std::vector<Char> Buffer(InitialSize < 2 ? 2 : InitialSize);
    for (;;) {
        const std::size_t Length = static_cast<std::size_t>(Call(Buffer.data(), Buffer.size()));
        if (Length + 1 < Buffer.size())
            return std::basic_string<Char>(Buffer.data(), Length);
        Buffer.resize(Length + 1 > Buffer.size() * 2 ? Length + 1 : Buffer.size() * 2);
    }
}
