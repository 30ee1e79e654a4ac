#pragma once
// Parts of file names and paths, as text.

#include <string>

// Name with the part after its last dot replaced by Ext (which starts with
// the dot), or with Ext appended when the name has no extension.
std::string ChangeFileExt(const std::string& Name, const std::string& Ext);
