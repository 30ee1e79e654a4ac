#pragma once
// Splits a command line into arguments the way Windows programs of this
// family always have: blanks and control characters separate arguments, a
// stretch in double quotes belongs to one argument and loses its quotes, a
// pair of double quotes where an argument would begin is skipped, and there
// are no escape characters. Argument 0 is the program name as written.

#include <string>
#include <vector>

std::vector<std::string> SplitCommandLine(const std::string& CommandLine);
// The same rules on the command line as the system keeps it, in UTF-16 code
// units (GetCommandLineW): the same on every code page.
std::vector<std::wstring> SplitCommandLine(const std::wstring& CommandLine);
