#include "wayback/StateFolder.h"

#include "base/GrowingBuffer.h"
#include "base/KernelHandles.h"
#include "base/Sha256.h"
#include "base/SystemError.h"
#include "base/WideText.h"
#include "files/ComparablePath.h"
#include "files/TreeRemoval.h"

namespace {

// No journal of ours comes near this; a larger file is not read at all.
constexpr LONGLONG kLargestJournal = 1LL << 30;

} // namespace

bool EndsWithNoCase(const std::string& Name, const std::string& Suffix) {
    const std::string Tail = UpperAsSystem(Suffix);
    const std::string Whole = UpperAsSystem(Name);
    return Whole.size() > Tail.size() &&
           Whole.compare(Whole.size() - Tail.size(), Tail.size(), Tail) == 0;
}

// Keeps the slash of a drive's root, since "C:" alone means the current folder on that drive:
// "C:\Apps\" becomes "C:\Apps", while "C:\" stays as it is.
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

// The slash that Comparable puts at the end keeps "C:\Apple" from counting as inside "C:\App". A
// folder counts as within itself.
bool IsWithin(const std::string& Inner, const std::string& Outer) {
    const std::string In = Comparable(Inner);
    const std::string Out = Comparable(Outer);
    return In.compare(0, Out.size(), Out) == 0;
}

std::string Join(const std::string& Rel, const std::string& Name) {
    return Rel.empty() ? Name : Rel + "\\" + Name;
}

// The result keeps its slash: "C:\Apps\Sample\" gives "C:\Apps\". A drive's root gives itself
// back, so a loop that climbs must not wait for an empty result; that comes only for a path
// without any backslash.
std::string ParentOf(const std::string& Path) {
    const std::string Trimmed = WithoutSlash(Path);
    const std::size_t Slash = Trimmed.find_last_of('\\');
    return Slash == std::string::npos ? std::string() : Trimmed.substr(0, Slash + 1);
}

std::string Reason(const std::string& Path, DWORD Error) {
    return Path + ": " + SystemErrorText(Error);
}

// INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a missing path would pass
// as a folder. IsLink needs the same test.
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

// Folder must end with "\", as the pattern is made by adding "*". A folder that does not exist
// counts as empty, without an error. When the listing breaks off, the items found so far are
// returned together with Error, so the list is complete only when Error is ERROR_SUCCESS.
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
    // Still the error of the FindNextFileW that ended the loop; no other call may come between.
    Error = GetLastError();
    if (Error == ERROR_NO_MORE_FILES)
        Error = ERROR_SUCCESS;
    return Entries;
}

// Adds to Problems and never clears it, so one list can gather the leftovers of several removals.
void RemoveNoting(const std::string& Path, std::vector<std::string>& Problems, Work& Job) {
    RemovalOptions Options;
    Options.Pump = Job.Throttle.Pump();
    Options.Hidden = HiddenFolders::Go;
    RemovalReport Report;
    if (RemoveEntry(WithoutSlash(Path), Report, Options))
        return;
    for (const RemovalLeftover& Left : Report.Left)
        Problems.push_back(Reason(Left.Path, Left.Error));
    // A failure that names no leftover must still show up, as callers such as DiscardSavedState
    // take an empty list for success. An error code of 0 would read as "done", hence the
    // substitute.
    if (Report.Left.empty())
        Problems.push_back(
            Reason(WithoutSlash(Path), Report.Error ? Report.Error : ERROR_ACCESS_DENIED));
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
    const FileHandle File = OpenPlainFileToRead(Path, FILE_SHARE_READ);
    if (!File) {
        const DWORD Error = GetLastError();
        if (Error == ERROR_INVALID_DATA)
            Problem = Path + ": not a journal of ours";
        else if (Error != ERROR_FILE_NOT_FOUND)
            Problem = Reason(Path, Error);
        return std::nullopt;
    }
    LARGE_INTEGER Size;
    if (!GetFileSizeEx(File.Get(), &Size) || Size.QuadPart > kLargestJournal) {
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
