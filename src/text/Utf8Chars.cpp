/*
 * Decodes UTF-8 from left to right. CodePointsOf asks SequenceAt at each offset and steps over the
 * whole sequence, or over one byte when it gets 0, so the loop always advances.
 */
#include "text/Utf8Chars.h"

namespace {

// The length of the well-formed sequence at Text[At], with its code point;
// 0 when the bytes there do not form one.
std::size_t SequenceAt(const std::string& Text, std::size_t At, char32_t& Point) {
    // Plain char may be signed, which would make bytes from 0x80 up compare as negative.
    const auto Byte = [&](std::size_t I) { return static_cast<unsigned char>(Text[I]); };
    const unsigned char Lead = Byte(At);
    std::size_t Length = 0;
    char32_t Lowest = 0;
    if (Lead < 0x80) {
        Point = Lead;
        return 1;
    }
    if (Lead >= 0xC0 && Lead < 0xE0) {
        Length = 2;
        Point = Lead & 0x1F;
        Lowest = 0x80;
    } else if (Lead >= 0xE0 && Lead < 0xF0) {
        Length = 3;
        Point = Lead & 0x0F;
        Lowest = 0x800;
    } else if (Lead >= 0xF0 && Lead < 0xF5) {
        Length = 4;
        Point = Lead & 0x07;
        Lowest = 0x10000;
    } else {
        return 0;
    }
    // Comes before the loop, which could otherwise read past the end.
    if (At + Length > Text.size())
        return 0;
    for (std::size_t I = 1; I < Length; ++I) {
        if ((Byte(At + I) & 0xC0) != 0x80)
            return 0;
        Point = (Point << 6) | (Byte(At + I) & 0x3F);
    }
    // C0 80 decodes to 0, below Lowest; F4 90 80 80 gives 0x110000, above the limit.
    if (Point < Lowest || Point > 0x10FFFF || (Point >= 0xD800 && Point <= 0xDFFF))
        return 0;
    return Length;
}

} // namespace

std::u32string CodePointsOf(const std::string& Utf8Text) {
    std::u32string Points;
    Points.reserve(Utf8Text.size());
    for (std::size_t At = 0; At < Utf8Text.size();) {
        char32_t Point = 0;
        const std::size_t Length = SequenceAt(Utf8Text, At, Point);
        if (Length == 0) {
            // SequenceAt refuses surrogates, so 0xFF as U+DCFF cannot clash with a decoded
            // character.
            Points += static_cast<char32_t>(0xDC00 + static_cast<unsigned char>(Utf8Text[At]));
            ++At;
        } else {
            Points += Point;
            At += Length;
        }
    }
    return Points;
}
