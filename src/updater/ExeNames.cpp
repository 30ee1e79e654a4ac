#include "updater/ExeNames.h"

std::string ChangeFileExt(const std::string& Name, const std::string& Ext) {
    // Only a dot after the last folder separator starts an extension.
    const size_t dot = Name.find_last_of(".\\:");
    if (dot == std::string::npos || Name[dot] != '.')
        return Name + Ext;
    return Name.substr(0, dot) + Ext;
}

HandOverFiles HandOverFilesFor(const std::string& HomeDir, const std::string& MainExeName) {
    const std::string exe = HomeDir + MainExeName;
    return {exe, ChangeFileExt(exe, ".prv"), ChangeFileExt(exe, ".ppk"), ChangeFileExt(exe, ".pkd")};
}
