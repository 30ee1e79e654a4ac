#include "text/CommandLine.h"

namespace {

// The command line is a C string: a zero ends it, like the end of the text.
char At(const std::string& Text, size_t Index) {
    return Index < Text.size() ? Text[Index] : '\0';
}

bool IsSeparator(char C) {
    return C != '\0' && static_cast<unsigned char>(C) <= ' ';
}

bool IsArgumentChar(char C) {
    return static_cast<unsigned char>(C) > ' ';
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& CommandLine) {
    std::vector<std::string> Arguments;
    size_t P = 0;
    for (;;) {
        for (;;) {
            while (IsSeparator(At(CommandLine, P)))
                ++P;
            if (At(CommandLine, P) == '"' && At(CommandLine, P + 1) == '"')
                P += 2;
            else
                break;
        }
        std::string Argument;
        while (IsArgumentChar(At(CommandLine, P))) {
            if (At(CommandLine, P) == '"') {
                ++P;
                while (At(CommandLine, P) != '\0' && At(CommandLine, P) != '"')
                    Argument += CommandLine[P++];
                if (At(CommandLine, P) == '"')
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
