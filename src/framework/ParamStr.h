#pragma once
// The program's command-line arguments, split by the rules of SplitCommandLine.

#include <string>

// The number of arguments after the program name.
int ParamCount();
// Argument Index (0 is the program name as written); empty beyond the last.
std::string ParamStr(int Index);
