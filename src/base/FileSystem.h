#pragma once
// Questions about the file system that every layer asks.

#include <string>

// Whether Path names a file (not a folder).
bool FileExists(const std::string& Path);

// The running program's full path; empty when the system gives none.
std::string RunningProgramPath();

// Whether Path names anything: a file or a folder.
bool PathExists(const std::string& Path);

// A folder of the shell's (a CSIDL_ number, with its flags) as a full path
// without a final "\"; empty when the system gives none.
std::string ShellFolderPath(int Id);
