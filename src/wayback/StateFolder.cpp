#include "wayback/StateFolder.h"

#include "base/GrowingBuffer.h"
#include "base/KernelHandles.h"
#include "base/Sha256.h"
#include "base/SystemError.h"
#include "base/WideText.h"
#include "files/ComparablePath.h"
#include "files/TreeRemoval.h"

namespace {

// Large pieces: fewer calls per byte, and the disk reads and writes long runs.
constexpr DWORD kPieceSize = 1 << 20;
// No journal of ours comes near this; a larger file is not read at all.
constexpr LONGLONG kLargestJournal = 1LL << 30;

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
           !IsLink(AttributesOf(Path));
}

} // namespace

char* Work::Piece(std::size_t Size) {
    if (Buffer.size() < Size)
        Buffer.resize(Size);
    return Buffer.data();
}

bool EndsWithNoCase(const std::string& Name, const std::string& Suffix) {
    const std::string Tail = UpperAsSystem(Suffix);
    const std::string Whole = UpperAsSystem(Name);
    return Whole.size() > Tail.size() &&
           Whole.compare(Whole.size() - Tail.size(), Tail.size(), Tail) == 0;
}

std::string WithoutSlash(std::string Path) {
    while (Path.size() > 1 && Path.back() == '\\' && !(Path.size() == 3 && Path[1] == ':'))
        Path.pop_back();
    return Path;
}

std::string WithSlash(std::string Path) {
    if (Path.empty() || Path.back() != '\\')
        Path += '\\';
    return Path;
}

std::string Comparable(const std::string& Path) {
    const std::string Resolved = ComparablePath(Path);
    return WithSlash(Resolved.empty() ? UpperAsSystem(Path) : Resolved);
}

bool IsWithin(const std::string& Inner, const std::string& Outer) {
    const std::string In = Comparable(Inner);
    const std::string Out = Comparable(Outer);
    return In.compare(0, Out.size(), Out) == 0;
}

std::string Join(const std::string& Rel, const std::string& Name) {
    return Rel.empty() ? Name : Rel + "\\" + Name;
}

std::string ParentOf(const std::string& Path) {
    const std::string Trimmed = WithoutSlash(Path);
    const std::size_t Slash = Trimmed.find_last_of('\\');
    return Slash == std::string::npos ? std::string() : Trimmed.substr(0, Slash + 1);
}

std::string Reason(const std::string& Path, DWORD Error) {
    return Path + ": " + SystemErrorText(Error);
}

bool IsDirectory(DWORD Attributes) {
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsLink(DWORD Attributes) {
    return Attributes != INVALID_FILE_ATTRIBUTES &&
           (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

DWORD AttributesOf(const std::string& Path) {
    return GetFileAttributesW(Wide(WithoutSlash(Path)).c_str());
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

std::vector<ListedItem> ListFolder(const std::string& Folder, DWORD& Error) {
    std::vector<ListedItem> Entries;
    WIN32_FIND_DATAW Found;
    const FindHandle Search(FindFirstFileW(Wide(Folder + "*").c_str(), &Found));
    if (!Search) {
        Error = GetLastError();
        if (Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND)
            Error = ERROR_SUCCESS;
        return Entries;
    }
    BOOL More = TRUE;
    while (More) {
        ListedItem Item;
        Item.Name = Utf8(Found.cFileName);
        if (Item.Name != "." && Item.Name != "..") {
            Item.Attr = Found.dwFileAttributes;
            Item.Created = Found.ftCreationTime;
            Item.Accessed = Found.ftLastAccessTime;
            Item.Written = Found.ftLastWriteTime;
            Item.Size =
                (static_cast<std::uint64_t>(Found.nFileSizeHigh) << 32) | Found.nFileSizeLow;
            Entries.push_back(std::move(Item));
        }
        More = FindNextFileW(Search.Get(), &Found);
    }
    Error = GetLastError();
    if (Error == ERROR_NO_MORE_FILES)
        Error = ERROR_SUCCESS;
    return Entries;
}

DWORD MakeFolders(const std::string& Folder) {
    const std::string Path = WithSlash(Folder);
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
    const DWORD Attributes = AttributesOf(Path);
    if (IsDirectory(Attributes))
        return ERROR_SUCCESS;
    return Attributes == INVALID_FILE_ATTRIBUTES ? ERROR_PATH_NOT_FOUND : ERROR_ALREADY_EXISTS;
}

DWORD DeleteEvenReadOnly(const std::string& Path) {
    if (DeleteFileW(Wide(Path).c_str()))
        return ERROR_SUCCESS;
    const DWORD Attributes = GetFileAttributesW(Wide(Path).c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES)
        return ERROR_SUCCESS;
    SetFileAttributesW(Wide(Path).c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(Wide(Path).c_str()))
        return ERROR_SUCCESS;
    const DWORD Error = GetLastError();
    SetFileAttributesW(Wide(Path).c_str(), Attributes);
    return Error;
}

void RemoveNoting(const std::string& Path, std::vector<std::string>& Problems, Work& Job) {
    RemovalOptions Options;
    Options.Pump = Job.Throttle.Pump();
    Options.Hidden = HiddenFolders::Go;
    RemovalReport Report;
    if (RemoveEntry(WithoutSlash(Path), Report, Options))
        return;
    for (const RemovalLeftover& Left : Report.Left)
        Problems.push_back(Reason(Left.Path, Left.Error));
    if (Report.Left.empty())
        Problems.push_back(
            Reason(WithoutSlash(Path), Report.Error ? Report.Error : ERROR_ACCESS_DENIED));
}

// Only calls that cost little are made per file: Wine answers
// GetFileInformationByHandle with a lookup of the file's name that costs
// more than copying a 100 kB file, so a link is told by the listing's
// attributes (the caller's) and by the open that does not follow it.
CopiedFile CopyExactly(const std::string& From, const std::string& To, DWORD Attributes,
                       Work& Job) {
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

DWORD DigestOf(const std::string& Path, std::string& Sha256Text, std::uint64_t& Size, Work& Job,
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

DWORD PutOver(const std::string& From, const std::string& To, DWORD Attributes, const char* Suffix,
              MoveRoute& Route, Work& Job) {
    if (Route == MoveRoute::TryRename) {
        const DWORD Error = MoveDurably(From, To, MoveTarget::ReplaceEvenReadOnly);
        if (Error != ERROR_NOT_SAME_DEVICE)
            return Error;
        Route = MoveRoute::CopyAcross;
    }
    const std::string Temporary = To + Suffix;
    // A temporary copy that a cut-off run left behind.
    DeleteEvenReadOnly(Temporary);
    const CopiedFile Copied = CopyExactly(From, Temporary, Attributes, Job);
    if (Copied.Error != ERROR_SUCCESS) {
        if (Copied.FailedPath == Temporary || Copied.FailedPath == From)
            DeleteEvenReadOnly(Temporary);
        return Copied.Error;
    }
    if (const DWORD Error = MoveDurably(Temporary, To, MoveTarget::ReplaceEvenReadOnly)) {
        DeleteEvenReadOnly(Temporary);
        return Error;
    }
    return DeleteEvenReadOnly(From);
}

std::optional<Journal> ReadJournal(const std::string& Folder, std::string& Problem) {
    Problem.clear();
    const std::string Path = Folder + kJournalName;
    const FileHandle File = OpenToRead(Path, FILE_SHARE_READ);
    if (!File) {
        const DWORD Error = GetLastError();
        if (Error != ERROR_FILE_NOT_FOUND)
            Problem = Reason(Path, Error);
        return std::nullopt;
    }
    LARGE_INTEGER Size;
    if (!IsPlainFile(File.Get(), Path) || !GetFileSizeEx(File.Get(), &Size) ||
        Size.QuadPart > kLargestJournal) {
        Problem = Path + ": not a journal of ours";
        return std::nullopt;
    }
    std::string Text(static_cast<std::size_t>(Size.QuadPart), '\0');
    DWORD Read = 0;
    if (!Text.empty() &&
        (!ReadFile(File.Get(), &Text[0], static_cast<DWORD>(Text.size()), &Read, nullptr) ||
         Read != Text.size())) {
        Problem = Path + ": it cannot be read whole";
        return std::nullopt;
    }
    std::string Why;
    std::optional<Journal> Saved = ParseJournal(Text, Why);
    if (!Saved)
        Problem = Path + ": " + Why;
    return Saved;
}

DWORD WriteJournal(const std::string& Folder, const Journal& Saved) {
    const std::string Text = JournalText(Saved);
    const std::string Next = Folder + kJournalNext;
    {
        const FileHandle File(CreateFileW(Wide(Next).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!File)
            return GetLastError();
        DWORD Written = 0;
        if (!WriteFile(File.Get(), Text.data(), static_cast<DWORD>(Text.size()), &Written, nullptr))
            return GetLastError();
        if (Written != Text.size())
            return ERROR_DISK_FULL;
        if (!FlushFileBuffers(File.Get()))
            return GetLastError();
    }
    return MoveDurably(Next, Folder + kJournalName, MoveTarget::ReplaceEvenReadOnly);
}
