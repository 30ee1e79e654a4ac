#include "text/FileNames.h"

#include <cstddef>

std::string ChangeFileExt(const std::string& Name, const std::string& Ext) {
    // Only a dot after the last folder separator starts an extension.
    const size_t dot = Name.find_last_of(".\\/:");
    if (dot == std::string::npos || Name[dot] != '.')
        return Name + Ext;
    return Name.substr(0, dot) + Ext;
}
