#pragma once
// Parts of file names and paths, as text.

#include <string>

// Name with the part after its last dot replaced by Ext (which starts with
// the dot), or with Ext appended when the name has no extension.
std::string ChangeFileExt(const std::string& Name, const std::string& Ext);

// Whether MainExeName, joined to the home folder, names a file inside it: a
// plain file name, or one below subfolders. Refused: an empty name, a drive
// or stream (any ":"), a leading or trailing "\" or "/" (which also covers
// "\\server"), a part that is empty or only dots and blanks (".."), and
// wildcards or other characters no file name may hold.
bool StaysInHomeFolder(const std::string& MainExeName);
