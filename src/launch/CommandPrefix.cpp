#include "launch/CommandPrefix.h"

namespace {

// wk95, wk98 and wkME.
bool Is95Family(int Kind) { return Kind == 1 || Kind == 3 || Kind == 5; }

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
    std::string escaped;
    bool quoted = false;
    for (char c : Params) {
        if (c == '"') {
            quoted = !quoted;
            escaped += c;
        } else if (c == '%') {
            // Percent expansion runs before carets are read: a caret after
            // the percent sign breaks every variable name, and then goes.
            escaped += quoted ? "%" : "%^";
        } else if (!quoted && (c == '&' || c == '|' || c == '<' || c == '>' || c == '^' ||
                               c == '(' || c == ')' || c == '!')) {
            escaped += '^';
            escaped += c;
        } else {
            escaped += c;
        }
    }
    return escaped;
}
