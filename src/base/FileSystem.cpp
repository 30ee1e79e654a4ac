/*
 * Answers file-system questions through the wide Win32 calls, converting UTF-8 paths on the way in
 * and system paths back on the way out, and keeps no state. The existence and link checks rest on
 * GetFileAttributesW, so a path whose attributes cannot be read counts as absent and as no link.
 */
#include "base/FileSystem.h"

#include "base/GrowingBuffer.h"
#include "base/WideText.h"

#include <windows.h>

#include <shlobj.h>

bool FileExists(const std::string& Path) {
    const DWORD Attributes = GetFileAttributesW(Wide(Path).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string RunningProgramPath() {
    // The path may be longer than MAX_PATH.
    return Utf8(TextOfGrowingBuffer<wchar_t>(
        [](wchar_t* Buffer, std::size_t Size) {
            return GetModuleFileNameW(nullptr, Buffer, static_cast<DWORD>(Size));
        },
        MAX_PATH));
}

bool PathExists(const std::string& Path) {
    return GetFileAttributesW(Wide(Path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ShellFolderPath(int Id) {
    wchar_t Path[MAX_PATH];
    if (SHGetFolderPathW(nullptr, Id, nullptr, SHGFP_TYPE_CURRENT, Path) != S_OK)
        return {};
    return Utf8(Path);
}

bool NamesALink(const std::string& Path) {
    std::string Name = Path;
    // With a closing separator the system may look at a link's target instead of the link.
    // Stopping at three characters keeps a root such as "C:\" whole.
    while (Name.size() > 3 && (Name.back() == '\\' || Name.back() == '/'))
        Name.pop_back();
    const DWORD Attributes = GetFileAttributesW(Wide(Name).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool PassesThroughLink(const std::string& Root, const std::string& Rel) {
    std::string Path = Root;
    // Runs one step past the end, so a last part without a closing separator is tested too.
    for (std::size_t At = 0; At <= Rel.size(); ++At) {
        if (At < Rel.size() && Rel[At] != '\\' && Rel[At] != '/') {
            Path += Rel[At];
            continue;
        }
        // Root itself is not tested. Root "C:\A\" with Rel "B\C\" tests "C:\A\B" and then
        // "C:\A\B\C".
        if (Path.size() > Root.size() && NamesALink(Path))
            return true;
        Path += '\\';
        if (At + 1 >= Rel.size())
            break;
    }
    return false;
}
