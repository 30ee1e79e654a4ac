#include "updater/AppliedPatches.h"

#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "base/WideText.h"

#include <windows.h>

namespace {

// Far more than any number of patches an application sees; a larger file is
// read only up to here, the rest of it is never trusted to exist.
constexpr DWORD kLargestRecord = 4 * 1024 * 1024;

bool IsDigestLine(const std::string& Line) {
    if (Line.size() < 67 || Line.compare(64, 2, "  ") != 0)
        return false;
    for (std::size_t At = 0; At < 64; ++At) {
        const char C = Line[At];
        if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'f')))
            return false;
    }
    return true;
}

// The record's text; empty when there is none. Problem says why a record
// that is there cannot be believed: it cannot be read, is larger than any
// record of ours, or ends in the middle of a line.
std::string ReadRecord(const std::string& Path, std::string& Problem) {
    const FileHandle File(CreateFileW(Wide(Path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!File) {
        const DWORD Error = GetLastError();
        if (Error != ERROR_FILE_NOT_FOUND)
            Problem = "the record of applied patches " + Path +
                      " cannot be read: " + SystemErrorText(Error);
        return {};
    }
    std::string Content(kLargestRecord + 1, '\0');
    DWORD Read = 0;
    if (!ReadFile(File.Get(), Content.data(), kLargestRecord + 1, &Read, nullptr)) {
        Problem = "the record of applied patches " + Path +
                  " cannot be read: " + SystemErrorText(GetLastError());
        return {};
    }
    Content.resize(Read);
    if (Read > kLargestRecord) {
        Problem = "the record of applied patches " + Path + " is larger than any record of ours";
        return {};
    }
    // Every line whole: one cut off may have been the line of this patch.
    std::size_t From = 0;
    while (From < Content.size()) {
        const std::size_t End = Content.find("\r\n", From);
        if (End == std::string::npos || !IsDigestLine(Content.substr(From, End - From))) {
            Problem = "the record of applied patches " + Path + " is cut off or damaged";
            return {};
        }
        From = End + 2;
    }
    return Content;
}

} // namespace

AppliedCheck CheckApplied(const std::string& HomeDir, const std::string& Digest) {
    AppliedCheck Check;
    const std::string Record = ReadRecord(HomeDir + kAppliedPatchesFile, Check.Problem);
    if (Digest.empty() || !Check.Problem.empty())
        return Check;
    // Each digest starts a line.
    for (std::size_t At = Record.find(Digest); At != std::string::npos;
         At = Record.find(Digest, At + 1))
        if (At == 0 || Record[At - 1] == '\n')
            Check.Applied = true;
    return Check;
}

unsigned long RecordApplied(const std::string& HomeDir, const std::string& Digest,
                            const std::string& FileName) {
    const FileHandle File(CreateFileW(Wide(HomeDir + kAppliedPatchesFile).c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
    if (!File)
        return GetLastError();
    const std::string Line = Digest + "  " + FileName + "\r\n";
    DWORD Written = 0;
    if (!WriteFile(File.Get(), Line.data(), static_cast<DWORD>(Line.size()), &Written, nullptr))
        return GetLastError();
    return Written == Line.size() ? ERROR_SUCCESS : ERROR_DISK_FULL;
}
