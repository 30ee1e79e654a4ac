#include "files/FileMask.h"

namespace {

std::string UpperAscii(std::string Text) {
    for (char& c : Text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return Text;
}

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

std::string TextBefore(const std::string& Text, const std::string& Separator, bool WholeIfAbsent) {
    const std::size_t i = Text.find(Separator);
    const std::size_t k = i == std::string::npos ? 0 : i;
    if (k == 0 && WholeIfAbsent) {
        return Text;
    }
    return Text.substr(0, k);
}

std::size_t LastPos(const std::string& Sub, const std::string& Text) {
    if (Sub.size() > Text.size()) {
        return 0;
    }
    const std::size_t i = Text.rfind(Sub);
    return i == std::string::npos ? 0 : i + 1;
}
