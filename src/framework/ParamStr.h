#pragma once
// The program's command-line arguments, split by the rules of SplitCommandLine.

#include <string>
#include <vector>

// Every argument, the program name as written first, in UTF-8. The
// arguments are split from the system's UTF-16 command line, so the mode
// keywords' angle quotes (U+00AB, U+00BB) and folder names in any script
// come through on every code page.
std::vector<std::string> ParamList();
