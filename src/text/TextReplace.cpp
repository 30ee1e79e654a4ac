#include "text/TextReplace.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kMaxSize = std::numeric_limits<std::size_t>::max();

// x * 1.5, truncated, saturating instead of wrapping.
std::size_t HalfAgain(std::size_t x) {
    return x > kMaxSize - x / 2 ? kMaxSize : x + x / 2;
}

// The longest output the replacement can produce, or nothing when that does
// not fit in a size_t.
std::optional<std::size_t> LongestOutput(std::size_t n, std::size_t m, std::size_t r) {
    if (r <= m) {
        return n;
    }
    if (n > kMaxSize / r) {
        return std::nullopt;
    }
    return n * r / m;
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
    const auto m = static_cast<std::int32_t>(BufferLen);
    Table.fill(m);
    // A one-byte pattern still gets its own entry (0); FindPattern never reads
    // it, since for that byte the one-byte compare has already matched.
    const std::size_t lastSet = BufferLen >= 2 ? BufferLen - 2 : 0;
    for (std::size_t i = 0; i <= lastSet; ++i) {
        Table[static_cast<unsigned char>(Pattern[i])] = m - 1 - static_cast<std::int32_t>(i);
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
        const void* hit = std::memchr(Range, Pattern[0], RangeLen);
        if (hit == nullptr) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(static_cast<const char*>(hit) - Range);
    }
    const auto* text = reinterpret_cast<const unsigned char*>(Range);
    const std::size_t last = PatternLen - 1;
    const auto lastByte = static_cast<unsigned char>(Pattern[last]);
    for (std::size_t end = last; end < RangeLen;) {
        const unsigned char c = text[end];
        // The shift comes from the byte at the candidate end, whichever byte
        // disagreed; the order of the remaining compares does not matter.
        if (c == lastByte && std::memcmp(text + end - last, Pattern, last) == 0) {
            return end - last;
        }
        end += static_cast<std::size_t>(Table[c]);
    }
    return std::nullopt;
}

std::string ReplaceAll(const std::string& Source, const std::string& Pattern,
                       const std::string& Replacement) {
    const std::size_t n = Source.size();
    const std::size_t m = Pattern.size();
    const std::size_t r = Replacement.size();
    if (n == 0) {
        return std::string();
    }
    if (m == 0) {
        throw BufferLenError();
    }

    // Reserve once at the longest possible size, so that the common case never
    // reallocates; when that is too much to get, start from a guess and grow.
    std::string out;
    std::size_t reserved = 0;
    const std::optional<std::size_t> longest = LongestOutput(n, m, r);
    if (longest && TryReserve(out, *longest)) {
        reserved = *longest;
    } else if (TryReserve(out, HalfAgain(n + r))) {
        reserved = HalfAgain(n + r);
    }

    SkipTable table;
    BuildSkipTable(Pattern.data(), m, table);

    const char* src = Source.data();
    std::size_t pos = 0;
    while (n - pos >= m) {
        const std::optional<std::size_t> hit =
            FindPattern(src + pos, Pattern.data(), n - pos, table, m);
        if (!hit) {
            break;
        }
        const std::size_t k = *hit;
        if (r > 0) {
            const std::size_t needed = out.size() + k + r;
            // Output that exactly fills the reservation still fits: a string
            // keeps its terminator apart. After a failed reservation one step
            // of 1.5 is not always enough, so grow to at least what is needed.
            if (needed > reserved) {
                reserved = std::max(HalfAgain(reserved), needed);
                out.reserve(reserved);
            }
            out.append(src + pos, k);
            out.append(Replacement);
        } else {
            out.append(src + pos, k);
        }
        pos += k + m;
    }
    out.append(src + pos, n - pos);

    // Give back a reservation that turned out far too large (few matches of a
    // short pattern with a long replacement).
    if (out.capacity() - out.size() > out.size() / 4) {
        out.shrink_to_fit();
    }
    return out;
}

std::string RemoveChars(const std::string& Chars, const std::string& Text) {
    std::string result = Text;
    for (const char c : Chars) {
        result = ReplaceAll(result, std::string(1, c), std::string());
    }
    return result;
}
