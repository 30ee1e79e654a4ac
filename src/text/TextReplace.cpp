#include "text/TextReplace.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kMaxSize = std::numeric_limits<std::size_t>::max();

// x * 1.5, truncated, saturating instead of wrapping.
std::size_t HalfAgain(std::size_t X) {
    return X > kMaxSize - X / 2 ? kMaxSize : X + X / 2;
}

// The longest output the replacement can produce, or nothing when that does
// not fit in a size_t.
std::optional<std::size_t> LongestOutput(std::size_t N, std::size_t M, std::size_t R) {
    if (R <= M) {
        return N;
    }
    if (N > kMaxSize / R) {
        return std::nullopt;
    }
    return N * R / M;
}

// True when the reservation took; a failed one leaves Out empty.
bool TryReserve(std::string& Out, std::size_t Size) {
    try {
        Out.reserve(Size);
        return true;
    } catch (const std::length_error&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

} // namespace

BufferLenError::BufferLenError() : std::runtime_error("BufferLen is 0") {}

void BuildSkipTable(const char* Pattern, std::size_t BufferLen, SkipTable& Table) {
    if (BufferLen == 0) {
        throw BufferLenError();
    }
    const auto M = static_cast<std::int32_t>(BufferLen);
    Table.fill(M);
    // A one-byte pattern still gets its own entry (0); FindPattern never reads
    // it, since for that byte the one-byte compare has already matched.
    const std::size_t LastSet = BufferLen >= 2 ? BufferLen - 2 : 0;
    for (std::size_t I = 0; I <= LastSet; ++I) {
        Table[static_cast<unsigned char>(Pattern[I])] = M - 1 - static_cast<std::int32_t>(I);
    }
}

std::optional<std::size_t> FindPattern(const char* Range, const char* Pattern, std::size_t RangeLen,
                                       const SkipTable& Table, std::size_t PatternLen) {
    if (PatternLen == 0) {
        throw BufferLenError();
    }
    if (PatternLen > RangeLen) {
        return std::nullopt;
    }
    // With one byte every shift is 1 and the scan is memchr's, which is
    // several times faster over long texts.
    if (PatternLen == 1) {
        const void* Hit = std::memchr(Range, Pattern[0], RangeLen);
        if (Hit == nullptr) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(static_cast<const char*>(Hit) - Range);
    }
    const auto* Text = reinterpret_cast<const unsigned char*>(Range);
    const std::size_t Last = PatternLen - 1;
    const auto LastByte = static_cast<unsigned char>(Pattern[Last]);
    for (std::size_t End = Last; End < RangeLen;) {
        const unsigned char C = Text[End];
        // The shift comes from the byte at the candidate end, whichever byte
        // disagreed; the order of the remaining compares does not matter.
        if (C == LastByte && std::memcmp(Text + End - Last, Pattern, Last) == 0) {
            return End - Last;
        }
        End += static_cast<std::size_t>(Table[C]);
    }
    return std::nullopt;
}

std::string ReplaceAll(const std::string& Source, const std::string& Pattern,
                       const std::string& Replacement) {
    const std::size_t N = Source.size();
    const std::size_t M = Pattern.size();
    const std::size_t R = Replacement.size();
    if (N == 0) {
        return std::string();
    }
    if (M == 0) {
        throw BufferLenError();
    }

    // Reserve once at the longest possible size, so that the common case never
    // reallocates; when that is too much to get, start from a guess and grow.
    std::string Out;
    std::size_t Reserved = 0;
    const std::optional<std::size_t> Longest = LongestOutput(N, M, R);
    if (Longest && TryReserve(Out, *Longest)) {
        Reserved = *Longest;
    } else if (TryReserve(Out, HalfAgain(N + R))) {
        Reserved = HalfAgain(N + R);
    }

    SkipTable Table;
    BuildSkipTable(Pattern.data(), M, Table);

    const char* Src = Source.data();
    std::size_t Pos = 0;
    while (N - Pos >= M) {
        const std::optional<std::size_t> Hit =
            FindPattern(Src + Pos, Pattern.data(), N - Pos, Table, M);
        if (!Hit) {
            break;
        }
        const std::size_t K = *Hit;
        if (R > 0) {
            const std::size_t Needed = Out.size() + K + R;
            // Output that exactly fills the reservation still fits: a string
            // keeps its terminator apart. After a failed reservation one step
            // of 1.5 is not always enough, so grow to at least what is needed.
            if (Needed > Reserved) {
                Reserved = std::max(HalfAgain(Reserved), Needed);
                Out.reserve(Reserved);
            }
            Out.append(Src + Pos, K);
            Out.append(Replacement);
        } else {
            Out.append(Src + Pos, K);
        }
        Pos += K + M;
    }
    Out.append(Src + Pos, N - Pos);

    // Give back a reservation that turned out far too large (few matches of a
    // short pattern with a long replacement).
    if (Out.capacity() - Out.size() > Out.size() / 4) {
        Out.shrink_to_fit();
    }
    return Out;
}

std::string RemoveChars(const std::string& Chars, const std::string& Text) {
    std::string Result = Text;
    for (const char C : Chars) {
        Result = ReplaceAll(Result, std::string(1, C), std::string());
    }
    return Result;
}
