#include "launch/CommandPrefix.h"

namespace {

// wk95, wk98 and wkME.
bool Is95Family(int Kind) {
    return Kind == 1 || Kind == 3 || Kind == 5;
}

} // namespace

std::string CommandPrefix(int WindowsKind, bool KeepOpen, bool UseShell) {
    if (Is95Family(WindowsKind)) {
        if (KeepOpen)
            return "COMMAND.COM /K ";
        return UseShell ? "COMMAND.COM /C " : "";
    }
    return KeepOpen ? "CMD.EXE /K " : "";
}

std::string EscapeForCmd(const std::string& Params) {
    std::string Escaped;
    bool Quoted = false;
    for (char C : Params) {
        if (C == '"') {
            Quoted = !Quoted;
            Escaped += C;
        } else if (C == '%') {
            // Percent expansion runs before carets are read: a caret after
            // the percent sign breaks every variable name, and then goes.
            Escaped += Quoted ? "%" : "%^";
        } else if (!Quoted && (C == '&' || C == '|' || C == '<' || C == '>' || C == '^' ||
                               C == '(' || C == ')' || C == '!')) {
            Escaped += '^';
            Escaped += C;
        } else {
            Escaped += C;
        }
    }
    return Escaped;
}
