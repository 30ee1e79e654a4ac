/*
 * Joins HomeDir and MainExeName without adding a separator, then derives the companions by
 * extension.
 */
#include "updater/ExeNames.h"

#include "text/FileNames.h"

HandOverFiles HandOverFilesFor(const std::string& HomeDir, const std::string& MainExeName) {
    const std::string Exe = HomeDir + MainExeName;
    return {Exe, ChangeFileExt(Exe, ".prv"), ChangeFileExt(Exe, ".ppk"),
            ChangeFileExt(Exe, ".pkd")};
}
