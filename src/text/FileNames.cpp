#include "text/FileNames.h"

#include <cstddef>

std::string ChangeFileExt(const std::string& Name, const std::string& Ext) {
    // Only a dot after the last folder separator starts an extension.
    const size_t Dot = Name.find_last_of(".\\/:");
    if (Dot == std::string::npos || Name[Dot] != '.')
        return Name + Ext;
    return Name.substr(0, Dot) + Ext;
}
