#include "files/MakeFolders.h"

#include "base/WideText.h"

#include <windows.h>

unsigned long MakeFolders(const std::string& Folder) {
    const std::string Path = Folder.empty() || Folder.back() != '\\' ? Folder + '\\' : Folder;
    // Past the root: "C:\" or "\\server\share\".
    std::size_t From = 0;
    if (Path.compare(0, 2, "\\\\") == 0) {
        From = Path.find('\\', 2);
        From = From == std::string::npos ? Path.size() : Path.find('\\', From + 1);
    } else {
        From = Path.find('\\');
    }
    for (std::size_t At = From == std::string::npos ? Path.size() : Path.find('\\', From + 1);
         At != std::string::npos; At = Path.find('\\', At + 1))
        CreateDirectoryW(Wide(Path.substr(0, At)).c_str(), nullptr);
    const DWORD Attributes = GetFileAttributesW(Wide(Path.substr(0, Path.size() - 1)).c_str());
    if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_SUCCESS;
    return Attributes == INVALID_FILE_ATTRIBUTES ? ERROR_PATH_NOT_FOUND : ERROR_ALREADY_EXISTS;
}
