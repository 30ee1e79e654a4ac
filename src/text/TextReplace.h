#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// Horspool shift per byte value.
using SkipTable = std::array<std::int32_t, 256>;

// Raised for a zero-length search pattern; its message is "BufferLen is 0".
class BufferLenError : public std::runtime_error {
  public:
    BufferLenError();
};

// Throws BufferLenError when BufferLen is 0. Patterns stay below 2 GB, the
// largest shift a table entry holds.
void BuildSkipTable(const char* Pattern, std::size_t BufferLen, SkipTable& Table);

// Offset of the first occurrence of Pattern in the RangeLen bytes at Range, or
// nothing. Table must come from BuildSkipTable for the same pattern; a
// PatternLen of 0 throws BufferLenError, as no table exists for it.
std::optional<std::size_t> FindPattern(const char* Range, const char* Pattern, std::size_t RangeLen,
                                       const SkipTable& Table, std::size_t PatternLen);

// Replaces every occurrence of Pattern, left to right and without overlaps.
// An empty Source gives an empty result, whatever the pattern. An empty
// Pattern is a programming error: it throws BufferLenError rather than
// guessing what replacing "nothing" should mean.
std::string ReplaceAll(const std::string& Source, const std::string& Pattern,
                       const std::string& Replacement);

// Text with every character of Chars removed.
std::string RemoveChars(const std::string& Chars, const std::string& Text);
