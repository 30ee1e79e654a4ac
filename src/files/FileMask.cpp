#include "files/FileMask.h"

#include "text/StringHelpers.h"

namespace {

// 1-based position of the first C in Text, 0 when absent.
std::size_t FirstPos(char C, const std::string& Text) {
    const std::size_t i = Text.find(C);
    return i == std::string::npos ? 0 : i + 1;
}

} // namespace

bool NameFitsMask(const std::string& Name, const std::string& Mask) {
    const std::string n = UpperAscii(Name);
    const std::string m = UpperAscii(Mask);
    const std::size_t star = FirstPos('*', m);
    const std::size_t dot = FirstPos('.', m);

    // A star before the mask's dot swallows the name up to its own first dot;
    // a name without a dot keeps all of it after the star, so it cannot fit.
    std::string t = n;
    if (star > 0 && dot > star) {
        const std::size_t nameDot = n.find('.');
        t = n.substr(0, star - 1) + "*" + n.substr(nameDot == std::string::npos ? 0 : nameDot);
    }
    if (t.size() == m.size()) {
        for (std::size_t i = 0; i < m.size(); ++i) {
            if (m[i] == '?') {
                t[i] = '?';
            }
        }
    }
    const std::size_t lastStar = LastPos("*", m);
    if (dot < lastStar) {
        t = TextBefore(t, ".", true) + ".*";
    }
    return t == m;
}

std::string StripShortExtension(const std::string& FileName) {
    const std::size_t p = LastPos(".", FileName);
    if (p > 0 && p + 3 >= FileName.size()) {
        return FileName.substr(0, p - 1);
    }
    return FileName;
}
