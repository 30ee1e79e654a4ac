#pragma once
// Parts of file names and paths, as text.

#include <string>

// Name with the part after its last dot replaced by Ext (which starts with
// the dot), or with Ext appended when the name has no extension.
std::string ChangeFileExt(const std::string& Name, const std::string& Ext);

// Whether Path is a full path, one that names the same place whatever the
// current drive and folder: a drive letter, a colon and a backslash (or a
// slash), or a UNC name (two backslashes and then a server).
bool IsFullPath(const std::string& Path);
