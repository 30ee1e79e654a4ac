#include "text/CommandLine.h"

#include <utility>

namespace {

// A code unit as a number: bytes above 127 count as high, not negative.
unsigned long Code(char C) {
    return static_cast<unsigned char>(C);
}
unsigned long Code(wchar_t C) {
    return static_cast<unsigned long>(C);
}

// The command line is a C string: a zero ends it, like the end of the text.
template <class Char> Char At(const std::basic_string<Char>& Text, size_t Index) {
    return Index < Text.size() ? Text[Index] : Char(0);
}

template <class Char> bool IsSeparator(Char C) {
    return Code(C) != 0 && Code(C) <= ' ';
}

template <class Char> bool IsArgumentChar(Char C) {
    return Code(C) > ' ';
}

template <class Char>
std::vector<std::basic_string<Char>> Split(const std::basic_string<Char>& CommandLine) {
    using String = std::basic_string<Char>;
    const Char Quote('"');
    std::vector<String> Arguments;
    size_t P = 0;
    for (;;) {
        for (;;) {
            while (IsSeparator(At(CommandLine, P)))
                ++P;
            if (At(CommandLine, P) == Quote && At(CommandLine, P + 1) == Quote)
                P += 2;
            else
                break;
        }
        String Argument;
        while (IsArgumentChar(At(CommandLine, P))) {
            if (At(CommandLine, P) == Quote) {
                ++P;
                while (Code(At(CommandLine, P)) != 0 && At(CommandLine, P) != Quote)
                    Argument += CommandLine[P++];
                if (At(CommandLine, P) == Quote)
                    ++P;
            } else {
                Argument += CommandLine[P++];
            }
        }
        // An empty argument can only mean the end: quoted empty texts were
        // skipped above.
        if (Argument.empty())
            break;
        Arguments.push_back(std::move(Argument));
    }
    return Arguments;
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& CommandLine) {
    return Split(CommandLine);
}

std::vector<std::wstring> SplitCommandLine(const std::wstring& CommandLine) {
    return Split(CommandLine);
}
