#include "text/FileNames.h"

#include <cstddef>

std::string ChangeFileExt(const std::string& Name, const std::string& Ext) {
    // Only a dot after the last folder separator starts an extension.
    const size_t Dot = Name.find_last_of(".\\/:");
    if (Dot == std::string::npos || Name[Dot] != '.')
        return Name + Ext;
    return Name.substr(0, Dot) + Ext;
}

bool IsFullPath(const std::string& Path) {
    const auto IsSlash = [](char C) { return C == '\\' || C == '/'; };
    if (Path.size() >= 3 && Path[1] == ':' && IsSlash(Path[2]))
        return (Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z');
    return Path.size() >= 3 && IsSlash(Path[0]) && IsSlash(Path[1]) && !IsSlash(Path[2]);
}
