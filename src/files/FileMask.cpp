#include "files/FileMask.h"

#include "text/StringHelpers.h"
#include "text/Utf8Chars.h"

namespace {

// Characters, so that "?" stands for one character of any script.
using Chars = std::u32string;

// The characters with a to z upper-cased.
Chars UpperAsciiChars(const std::string& Text) {
    Chars Result = CodePointsOf(Text);
    for (char32_t& C : Result)
        if (C >= U'a' && C <= U'z')
            C = C - U'a' + U'A';
    return Result;
}

// 1-based position of the first C in Text, 0 when absent.
std::size_t FirstPos(char32_t C, const Chars& Text) {
    const std::size_t I = Text.find(C);
    return I == Chars::npos ? 0 : I + 1;
}

} // namespace

bool NameFitsMask(const std::string& Name, const std::string& Mask) {
    const Chars N = UpperAsciiChars(Name);
    const Chars M = UpperAsciiChars(Mask);
    const std::size_t Star = FirstPos(U'*', M);
    const std::size_t Dot = FirstPos(U'.', M);

    // A star before the mask's dot swallows the name up to its own first dot;
    // a name without a dot keeps all of it after the star, so it cannot fit.
    Chars T = N;
    if (Star > 0 && Dot > Star) {
        const std::size_t NameDot = N.find(U'.');
        T = N.substr(0, Star - 1) + U"*" + N.substr(NameDot == Chars::npos ? 0 : NameDot);
    }
    if (T.size() == M.size()) {
        for (std::size_t I = 0; I < M.size(); ++I) {
            if (M[I] == U'?') {
                T[I] = U'?';
            }
        }
    }
    // After the mask's last star only the name's part up to its first dot
    // counts: the rest is the star's.
    const std::size_t LastStar = M.rfind(U'*') == Chars::npos ? 0 : M.rfind(U'*') + 1;
    if (Dot < LastStar) {
        const std::size_t TDot = T.find(U'.');
        T = (TDot == Chars::npos || TDot == 0 ? T : T.substr(0, TDot)) + U".*";
    }
    return T == M;
}

std::string StripShortExtension(const std::string& FileName) {
    const std::size_t P = LastPos(".", FileName);
    if (P > 0 && CodePointsOf(FileName.substr(P)).size() <= 3) {
        return FileName.substr(0, P - 1);
    }
    return FileName;
}
