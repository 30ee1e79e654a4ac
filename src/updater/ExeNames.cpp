#include "updater/ExeNames.h"

#include "text/FileNames.h"

#include <cstddef>

HandOverFiles HandOverFilesFor(const std::string& HomeDir, const std::string& MainExeName) {
    const std::string exe = HomeDir + MainExeName;
    return {exe, ChangeFileExt(exe, ".prv"), ChangeFileExt(exe, ".ppk"),
            ChangeFileExt(exe, ".pkd")};
}

bool StaysInHomeFolder(const std::string& MainExeName) {
    std::string part;
    for (std::size_t at = 0; at <= MainExeName.size(); ++at) {
        const char c = at < MainExeName.size() ? MainExeName[at] : '\\';
        if (c == '\\' || c == '/') {
            // The system drops trailing dots and blanks, so ". ." is "..".
            if (part.find_first_not_of(". ") == std::string::npos)
                return false;
            part.clear();
        } else if (static_cast<unsigned char>(c) < 32 ||
                   std::string(":*?\"<>|").find(c) != std::string::npos) {
            return false;
        } else {
            part += c;
        }
    }
    return true;
}
