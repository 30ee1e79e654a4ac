#include "updater/AppliedPatches.h"

#include "base/KernelHandles.h"
#include "base/WideText.h"

#include <windows.h>

namespace {

// Far more than any number of patches an application sees; a larger file is
// read only up to here, the rest of it is never trusted to exist.
constexpr DWORD kLargestRecord = 4 * 1024 * 1024;

std::string ReadRecord(const std::string& Path) {
    const FileHandle File(CreateFileW(Wide(Path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!File)
        return {};
    std::string Content(kLargestRecord, '\0');
    DWORD Read = 0;
    if (!ReadFile(File.Get(), Content.data(), kLargestRecord, &Read, nullptr))
        return {};
    Content.resize(Read);
    return Content;
}

} // namespace

bool WasApplied(const std::string& HomeDir, const std::string& Digest) {
    if (Digest.empty())
        return false;
    const std::string Record = ReadRecord(HomeDir + kAppliedPatchesFile);
    // Each digest starts a line.
    for (std::size_t At = Record.find(Digest); At != std::string::npos;
         At = Record.find(Digest, At + 1))
        if (At == 0 || Record[At - 1] == '\n')
            return true;
    return false;
}

bool RecordApplied(const std::string& HomeDir, const std::string& Digest,
                   const std::string& FileName) {
    const FileHandle File(CreateFileW(Wide(HomeDir + kAppliedPatchesFile).c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!File)
        return false;
    const std::string Line = Digest + "  " + FileName + "\r\n";
    DWORD Written = 0;
    return WriteFile(File.Get(), Line.data(), static_cast<DWORD>(Line.size()), &Written, nullptr) &&
           Written == Line.size();
}
