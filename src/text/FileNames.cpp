#include "text/FileNames.h"

#include <cstddef>

std::string ChangeFileExt(const std::string& Name, const std::string& Ext) {
    // Only a dot after the last folder separator starts an extension.
    const size_t Dot = Name.find_last_of(".\\/:");
    if (Dot == std::string::npos || Name[Dot] != '.')
        return Name + Ext;
    return Name.substr(0, Dot) + Ext;
}

bool StaysInHomeFolder(const std::string& MainExeName) {
    std::string Part;
    for (std::size_t At = 0; At <= MainExeName.size(); ++At) {
        const char C = At < MainExeName.size() ? MainExeName[At] : '\\';
        if (C == '\\' || C == '/') {
            // The system drops trailing dots and blanks, so ". ." is "..".
            if (Part.find_first_not_of(". ") == std::string::npos)
                return false;
            Part.clear();
        } else if (static_cast<unsigned char>(C) < 32 ||
                   std::string(":*?\"<>|").find(C) != std::string::npos) {
            return false;
        } else {
            Part += C;
        }
    }
    return true;
}
