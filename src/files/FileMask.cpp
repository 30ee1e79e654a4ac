#include "files/FileMask.h"

#include "text/StringHelpers.h"

namespace {

// 1-based position of the first C in Text, 0 when absent.
std::size_t FirstPos(char C, const std::string& Text) {
    const std::size_t I = Text.find(C);
    return I == std::string::npos ? 0 : I + 1;
}

} // namespace

bool NameFitsMask(const std::string& Name, const std::string& Mask) {
    const std::string N = UpperAscii(Name);
    const std::string M = UpperAscii(Mask);
    const std::size_t Star = FirstPos('*', M);
    const std::size_t Dot = FirstPos('.', M);

    // A star before the mask's dot swallows the name up to its own first dot;
    // a name without a dot keeps all of it after the star, so it cannot fit.
    std::string T = N;
    if (Star > 0 && Dot > Star) {
        const std::size_t NameDot = N.find('.');
        T = N.substr(0, Star - 1) + "*" + N.substr(NameDot == std::string::npos ? 0 : NameDot);
    }
    if (T.size() == M.size()) {
        for (std::size_t I = 0; I < M.size(); ++I) {
            if (M[I] == '?') {
                T[I] = '?';
            }
        }
    }
    const std::size_t LastStar = LastPos("*", M);
    if (Dot < LastStar) {
        T = TextBefore(T, ".", true) + ".*";
    }
    return T == M;
}

std::string StripShortExtension(const std::string& FileName) {
    const std::size_t P = LastPos(".", FileName);
    if (P > 0 && P + 3 >= FileName.size()) {
        return FileName.substr(0, P - 1);
    }
    return FileName;
}
