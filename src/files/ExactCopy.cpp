#include "files/ExactCopy.h"

#include "base/FileSystem.h"
#include "base/KernelHandles.h"
#include "base/Sha256.h"
#include "base/WideText.h"

namespace {

// Large pieces: fewer calls per byte, and the disk reads and writes long runs.
constexpr DWORD kPieceSize = 1 << 20;

constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_TEMPORARY;

// Opens a file to be read as itself: a link is opened as the link, and
// refused by the caller.
FileHandle OpenToRead(const std::string& Path, DWORD Share) {
    return FileHandle(CreateFileW(Wide(Path).c_str(), GENERIC_READ, Share, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
}

// Whether the file opened is a plain file. Wine opens the target of a
// Unix link even when asked not to; its name alone shows the link.
bool IsPlainFile(HANDLE File, const std::string& Path) {
    BY_HANDLE_FILE_INFORMATION Info;
    if (!GetFileInformationByHandle(File, &Info))
        return false;
    return (Info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ==
               0 &&
           !NamesALink(Path);
}

} // namespace

FileHandle OpenPlainFileToRead(const std::string& Path, DWORD Share) {
    FileHandle File = OpenToRead(Path, Share);
    if (File && !IsPlainFile(File.Get(), Path)) {
        File.Reset();
        SetLastError(ERROR_INVALID_DATA);
    }
    return File;
}

char* CopyWork::Piece(std::size_t Size) {
    if (Buffer.size() < Size)
        Buffer.resize(Size);
    return Buffer.data();
}

std::uint64_t Ticks(const FILETIME& Time) {
    return (static_cast<std::uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
}

FILETIME FileTimeOf(std::uint64_t Value) {
    FILETIME Time;
    Time.dwLowDateTime = static_cast<DWORD>(Value);
    Time.dwHighDateTime = static_cast<DWORD>(Value >> 32);
    return Time;
}

DWORD SettableOf(DWORD Attributes) {
    const DWORD Settable = Attributes & kSettableAttributes;
    return Settable == 0 ? FILE_ATTRIBUTE_NORMAL : Settable;
}

// Only calls that cost little are made per file: Wine answers
// GetFileInformationByHandle with a lookup of the file's name that costs
// more than copying a 100 kB file, so a link is told by the listing's
// attributes (the caller's) and by the open that does not follow it.
CopiedFile CopyExactly(const std::string& From, const std::string& To, DWORD Attributes,
                       CopyWork& Job) {
    CopiedFile Copied;
    auto Failed = [&Copied](DWORD Error, const std::string& Path) {
        Copied.Error = Error;
        Copied.FailedPath = Path;
        return Copied;
    };
    const FileHandle Source = OpenToRead(From, FILE_SHARE_READ | FILE_SHARE_DELETE);
    if (!Source)
        return Failed(GetLastError(), From);
    FILETIME Created, Accessed, Written;
    LARGE_INTEGER Size;
    if (!GetFileTime(Source.Get(), &Created, &Accessed, &Written) ||
        !GetFileSizeEx(Source.Get(), &Size))
        return Failed(GetLastError(), From);

    // Made with its attributes, as a copy by the system is: a read-only
    // file made so still takes the writing through this handle.
    FileHandle Target(CreateFileW(Wide(To).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  SettableOf(Attributes) | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!Target)
        return Failed(GetLastError(), To);
    char* Buffer = Job.Piece(kPieceSize);
    Sha256 Digest;
    for (;;) {
        DWORD Read = 0;
        if (!ReadFile(Source.Get(), Buffer, kPieceSize, &Read, nullptr))
            return Failed(GetLastError(), From);
        if (Read == 0)
            break;
        DWORD Wrote = 0;
        if (!WriteFile(Target.Get(), Buffer, Read, &Wrote, nullptr))
            return Failed(GetLastError(), To);
        if (Wrote != Read)
            return Failed(ERROR_DISK_FULL, To);
        Digest.Add(Buffer, Read);
        Copied.Size += Read;
        Job.KeepAlive();
    }
    // A file that shrank while it was read: the copy ends where it did.
    if (Copied.Size != static_cast<std::uint64_t>(Size.QuadPart) && !SetEndOfFile(Target.Get()))
        return Failed(GetLastError(), To);
    if (!SetFileTime(Target.Get(), &Created, &Accessed, &Written))
        return Failed(GetLastError(), To);
    Copied.Created = Ticks(Created);
    Copied.Accessed = Ticks(Accessed);
    Copied.Written = Ticks(Written);
    Copied.Sha256 = Digest.HexDigest();
    return Copied;
}

DWORD DigestOf(const std::string& Path, std::string& Sha256Text, std::uint64_t& Size, CopyWork& Job,
               std::uint64_t AccessedToKeep) {
    const DWORD Share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD Access = GENERIC_READ | (AccessedToKeep ? FILE_WRITE_ATTRIBUTES : 0);
    const FileHandle File(CreateFileW(Wide(Path).c_str(), Access, Share, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
    if (!File)
        return GetLastError();
    if (!IsPlainFile(File.Get(), Path))
        return ERROR_INVALID_DATA;
    char* Buffer = Job.Piece(kPieceSize);
    Sha256 Digest;
    Size = 0;
    for (;;) {
        DWORD Read = 0;
        if (!ReadFile(File.Get(), Buffer, kPieceSize, &Read, nullptr))
            return GetLastError();
        if (Read == 0)
            break;
        Digest.Add(Buffer, Read);
        Size += Read;
        Job.KeepAlive();
    }
    // Reading moved the last-access time; the copy is to go back with the
    // time its original had.
    if (AccessedToKeep) {
        const FILETIME Accessed = FileTimeOf(AccessedToKeep);
        if (!SetFileTime(File.Get(), nullptr, &Accessed, nullptr))
            return GetLastError();
    }
    Sha256Text = Digest.HexDigest();
    return ERROR_SUCCESS;
}
