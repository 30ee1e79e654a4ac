#include "updater/ExeNames.h"

#include "text/FileNames.h"

#include <cstddef>

HandOverFiles HandOverFilesFor(const std::string& HomeDir, const std::string& MainExeName) {
    const std::string Exe = HomeDir + MainExeName;
    return {Exe, ChangeFileExt(Exe, ".prv"), ChangeFileExt(Exe, ".ppk"),
            ChangeFileExt(Exe, ".pkd")};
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
