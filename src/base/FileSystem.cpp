#include "base/FileSystem.h"

#include "base/GrowingBuffer.h"

#include <windows.h>

bool FileExists(const std::string& Path) {
    const DWORD Attributes = GetFileAttributesA(Path.c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string RunningProgramPath() {
    // The path may be longer than MAX_PATH.
    return TextOfGrowingBuffer(
        [](char* Buffer, std::size_t Size) {
            return GetModuleFileNameA(nullptr, Buffer, static_cast<DWORD>(Size));
        },
        MAX_PATH);
}

bool PathExists(const std::string& Path) {
    return GetFileAttributesA(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
