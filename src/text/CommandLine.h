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

// A wide argument that starts with U+00AB and holds nothing but ASCII and
// the angle quotes U+00AB and U+00BB, as the bytes Windows-1252 gives it
// (0xAB, 0xBB, ASCII unchanged): the mode keywords' form, whatever the
// system's code page. False for any other argument.
bool KeywordBytes(const std::wstring& Argument, std::string& Bytes);
