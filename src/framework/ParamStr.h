#pragma once
// The program's command-line arguments, split by the rules of SplitCommandLine.

#include <string>
#include <vector>

// Every argument, the program name as written first.
std::vector<std::string> ParamList();
