#pragma once
// The program's command-line arguments, split by the rules of SplitCommandLine.

#include <string>
#include <vector>

// Every argument, the program name as written first. The arguments are split
// from the system's UTF-16 command line, so the mode keywords' angle quotes
// (U+00AB, U+00BB) are found on every code page, and come as the keywords'
// Windows-1252 bytes. Any other argument comes in the system's ANSI code
// page; a character it lacks becomes "?", never a look-alike that would
// name another file.
std::vector<std::string> ParamList();
