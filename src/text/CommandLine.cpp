#include "text/CommandLine.h"

namespace {

// The command line is a C string: a zero ends it, like the end of the text.
char At(const std::string& Text, size_t Index) { return Index < Text.size() ? Text[Index] : '\0'; }

bool IsSeparator(char C) { return C != '\0' && static_cast<unsigned char>(C) <= ' '; }

bool IsArgumentChar(char C) { return static_cast<unsigned char>(C) > ' '; }

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& CommandLine) {
    std::vector<std::string> arguments;
    size_t p = 0;
    for (;;) {
        for (;;) {
            while (IsSeparator(At(CommandLine, p)))
                ++p;
            if (At(CommandLine, p) == '"' && At(CommandLine, p + 1) == '"')
                p += 2;
            else
                break;
        }
        std::string argument;
        while (IsArgumentChar(At(CommandLine, p))) {
            if (At(CommandLine, p) == '"') {
                ++p;
                while (At(CommandLine, p) != '\0' && At(CommandLine, p) != '"')
                    argument += CommandLine[p++];
                if (At(CommandLine, p) == '"')
                    ++p;
            } else {
                argument += CommandLine[p++];
            }
        }
        // An empty argument can only mean the end: quoted empty texts were
        // skipped above.
        if (argument.empty())
            break;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}
