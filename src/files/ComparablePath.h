#pragma once
// One spelling for every way of naming one file or folder, so that two
// paths can be compared as the system would resolve them.

#include <string>

// Path full, long, upper-cased as the system compares names (letters of
// every script), with backslashes only, no trailing dots or blanks in its
// parts (the system ignores them) and no trailing backslash ("C:" for a
// drive's root). Empty when the system cannot make it a full path.
std::string ComparablePath(const std::string& Path);

// Text upper-cased as the system compares names, letters of every script.
std::string UpperAsSystem(const std::string& Text);
