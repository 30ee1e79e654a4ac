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

// Whether Path (a final "\" or not) is a link: a junction, a symbolic link,
// or under Wine a Unix link to a folder.
bool NamesALink(const std::string& Path);

// Whether Root (ending with "\") joined to any leading part of Rel
// ("Tamsel\Tovrin\") is a link: a junction, a symbolic link, or under Wine
// a Unix link. A folder of the program's own reached through one would put
// its files wherever the link points.
bool PassesThroughLink(const std::string& Root, const std::string& Rel);
