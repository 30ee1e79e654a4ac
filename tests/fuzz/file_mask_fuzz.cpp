// File masks and the characters of UTF-8 names on arbitrary bytes: no
// crash, no sanitizer report; one character per well-formed sequence and
// per stray byte; a name always fits itself as a mask when it holds no
// wildcard or dot; and "?" stands for exactly one character.
#include "files/FileMask.h"
#include "text/Utf8Chars.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A character is one to four bytes, each a code point within Unicode's
// range (a stray byte stands for itself at U+DC80 to U+DCFF).
void CheckCount(const std::string& Text) {
    const std::u32string Points = CodePointsOf(Text);
    if (Points.size() > Text.size() || Points.size() * 4 < Text.size())
        abort();
    for (const char32_t Point : Points)
        if (Point > 0x10FFFF)
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 1)
        return 0;
    const size_t MaskLength = Data[0] % 16;
    if (Size < 1 + MaskLength)
        return 0;
    const std::string Mask(reinterpret_cast<const char*>(Data + 1), MaskLength);
    const std::string Name(reinterpret_cast<const char*>(Data + 1 + MaskLength),
                           Size - 1 - MaskLength);
    CheckCount(Mask);
    CheckCount(Name);
    NameFitsMask(Name, Mask);
    StripShortExtension(Name);

    if (Name.find_first_of("*?.") == std::string::npos) {
        if (!NameFitsMask(Name, Name))
            abort();
        // As many question marks as the name has characters.
        if (!NameFitsMask(Name, std::string(CodePointsOf(Name).size(), '?')))
            abort();
        if (!Name.empty() && NameFitsMask(Name, std::string(CodePointsOf(Name).size() + 1, '?')))
            abort();
    }
    return 0;
}
