#pragma once
// Which command interpreter, if any, a program is started through.

#include <string>

// TWindowsKind's values, passed as an int so this stays free of Windows.
// Returns "", "COMMAND.COM /K ", "COMMAND.COM /C " or "CMD.EXE /K ".
std::string CommandPrefix(int WindowsKind, bool KeepOpen, bool UseShell);

// Params made safe for the NT command interpreter's command line: outside
// double quotes its special characters are escaped, so the started program
// receives the same text as from a direct start and nothing in it can run
// another command.
std::string EscapeForCmd(const std::string& Params);
