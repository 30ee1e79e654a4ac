#include "wayback/SavedState.h"

#include "base/FileSystem.h"
#include "base/GrowingBuffer.h"
#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "base/WideText.h"
#include "files/TreeRemoval.h"
#include "text/FileNames.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace {

constexpr char kJournal[] = "journal";
constexpr char kJournalNext[] = "journal.new";
constexpr char kJournalGone[] = "journal.discarded";
constexpr char kHomeCopy[] = "home\\";
constexpr char kPatchCopy[] = "patches\\";
constexpr char kFirstLine[] = "Tovrin saved state 1";
constexpr char kLastLine[] = "End";
// A file put back from another drive is copied under this name beside its
// place first, so that the file itself changes in one rename.
constexpr char kRestoringSuffix[] = ".tovrin-restoring";
// The same for a patch kept from another drive.
constexpr char kPartSuffix[] = ".tovrin-part";

// Large pieces: fewer calls per byte, and the disk reads and writes long runs.
constexpr DWORD kPieceSize = 1 << 20;
constexpr DWORD kPumpEveryMs = 10;
// Room beyond the files' own bytes: each file and folder may take a cluster
// more than its size, and the journal needs a little.
constexpr std::uint64_t kSlackPerEntry = 4096;
constexpr std::uint64_t kSlackTotal = 1 << 20;

// The attributes SetFileAttributes can give back.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_TEMPORARY;

enum class EntryKind {
    Folder,
    File,
    Absent,    // a named file that did not exist: putting back removes it
    LeftAlone, // a link or the patch folder: neither kept nor removed
};

struct Entry {
    EntryKind Kind = EntryKind::File;
    std::string Rel; // relative to the home folder; empty for the folder itself
    DWORD Attr = 0;
    FILETIME Created{};
    FILETIME Accessed{};
    FILETIME Written{};
    std::uint64_t Size = 0;
};

struct Journal {
    SavedPhase Phase = SavedPhase::Saved;
    std::string HomeDir;
    std::string PatchDir;
    bool WholeFolder = true;
    std::vector<Entry> Entries;
};

// What the steps of one save, restore or removal share: the caller's pump,
// called at once and then when 10 ms have passed since the last call
// (looking at an empty message queue costs more than copying a small file),
// and one buffer for every copy (a fresh megabyte for each file costs Wine
// more than copying the file).
struct Work {
    explicit Work(const std::function<void()>& Pump) : Pump(Pump) {}

    const std::function<void()>& Pump;
    DWORD PumpedAt = GetTickCount() - kPumpEveryMs;
    std::vector<char> Buffer;

    void KeepAlive() {
        if (Pump && GetTickCount() - PumpedAt >= kPumpEveryMs) {
            Pump();
            PumpedAt = GetTickCount();
        }
    }
};

// Upper-cased as the system compares names, letters of every script.
std::string Upper(const std::string& Text) {
    std::wstring Letters = Wide(Text);
    if (!Letters.empty())
        CharUpperBuffW(&Letters[0], static_cast<DWORD>(Letters.size()));
    return Utf8(Letters);
}

// Path without its final backslashes, except a drive's root ("C:\"),
// which names another folder without it.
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

// Full, upper-case and ending with "\": one spelling per folder.
std::string Comparable(const std::string& Path) {
    std::string Given = Path;
    for (char& C : Given)
        if (C == '/')
            C = '\\';
    const std::wstring Wanted = Wide(Given);
    const std::string Full =
        Utf8(TextOfGrowingBuffer<wchar_t>([&](wchar_t* Buffer, std::size_t Size) {
            return GetFullPathNameW(Wanted.c_str(), static_cast<DWORD>(Size), Buffer, nullptr);
        }));
    return Upper(WithSlash(Full.empty() ? Given : Full));
}

// Whether Inner is Outer or lies below it.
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

std::uint64_t Ticks(const FILETIME& Time) {
    return (static_cast<std::uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
}

FILETIME FileTimeOf(std::uint64_t Value) {
    FILETIME Time;
    Time.dwLowDateTime = static_cast<DWORD>(Value);
    Time.dwHighDateTime = static_cast<DWORD>(Value >> 32);
    return Time;
}

// printf's "%llx" is not in every system's C library this program runs on.
std::string Hex(std::uint64_t Value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string Text;
    do {
        Text.insert(Text.begin(), kDigits[Value & 15]);
        Value >>= 4;
    } while (Value != 0);
    return Text;
}

bool ParseHex(const std::string& Text, std::uint64_t& Value) {
    if (Text.empty() || Text.size() > 16)
        return false;
    Value = 0;
    for (char C : Text) {
        int Digit = -1;
        if (C >= '0' && C <= '9')
            Digit = C - '0';
        else if (C >= 'a' && C <= 'f')
            Digit = C - 'a' + 10;
        if (Digit < 0)
            return false;
        Value = (Value << 4) | static_cast<std::uint64_t>(Digit);
    }
    return true;
}

std::string Megabytes(std::uint64_t Bytes) {
    return std::to_string((Bytes + (1 << 20) - 1) >> 20) + " MB";
}

std::string Reason(const std::string& Path, DWORD Error) {
    return Path + ": " + SystemErrorText(Error);
}

DWORD LastErrorOr(BOOL Done) {
    return Done ? ERROR_SUCCESS : GetLastError();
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

// An entry of a folder as a listing finds it.
struct ListedItem {
    std::string Name;
    DWORD Attr = 0;
    FILETIME Created{};
    FILETIME Accessed{};
    FILETIME Written{};
    std::uint64_t Size = 0;
};

// The entries of Folder (ending with "\"), "." and ".." left out, read
// whole before the caller changes anything in it.
std::vector<ListedItem> ListFolder(const std::string& Folder, DWORD& Error) {
    std::vector<ListedItem> Entries;
    WIN32_FIND_DATAW Found;
    const FindHandle Search(FindFirstFileW(Wide(Folder + "*").c_str(), &Found));
    if (!Search) {
        Error = GetLastError();
        if (Error == ERROR_FILE_NOT_FOUND)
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

// Makes Folder and the folders above it that are missing.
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

// Removes Folder (no final "\") with everything in it, links not followed;
// each path that resisted goes to Problems.
void RemoveTreeNoting(const std::string& Folder, std::vector<std::string>& Problems, Work& Job) {
    if (IsLink(GetFileAttributesW(Wide(Folder).c_str()))) {
        if (const DWORD Error = RemoveFolderLink(Folder))
            Problems.push_back(Reason(Folder, Error));
        return;
    }
    DWORD Error = ERROR_SUCCESS;
    for (const ListedItem& Found : ListFolder(Folder + "\\", Error)) {
        Job.KeepAlive();
        const std::string Path = Folder + "\\" + Found.Name;
        if (Found.Attr & FILE_ATTRIBUTE_DIRECTORY)
            RemoveTreeNoting(Path, Problems, Job);
        else if (const DWORD Failed = DeleteEvenReadOnly(Path))
            Problems.push_back(Reason(Path, Failed));
    }
    if (Error != ERROR_SUCCESS) {
        Problems.push_back(Reason(Folder, Error));
        return;
    }
    if (!RemoveDirectoryW(Wide(Folder).c_str())) {
        const DWORD Failed = GetLastError();
        SetFileAttributesW(Wide(Folder).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!RemoveDirectoryW(Wide(Folder).c_str()))
            Problems.push_back(Reason(Folder, Failed));
    }
}

// Whatever has the name Path: a file, or a folder with its contents.
void RemoveAnything(const std::string& Path, std::vector<std::string>& Problems, Work& Job) {
    const DWORD Attributes = GetFileAttributesW(Wide(Path).c_str());
    if (Attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (IsDirectory(Attributes))
        RemoveTreeNoting(Path, Problems, Job);
    else if (const DWORD Error = DeleteEvenReadOnly(Path))
        Problems.push_back(Reason(Path, Error));
}

// Moves From over To in one step that is on disk before the call returns.
// A read-only To refuses to be replaced on Windows; it is replaced anyway,
// and keeps its attribute when the move fails.
DWORD MoveOver(const std::string& From, const std::string& To) {
    const DWORD Flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    DWORD Error = LastErrorOr(MoveFileExW(Wide(From).c_str(), Wide(To).c_str(), Flags));
    if (Error == ERROR_ACCESS_DENIED) {
        const DWORD Attributes = GetFileAttributesW(Wide(To).c_str());
        if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY) &&
            !IsDirectory(Attributes)) {
            SetFileAttributesW(Wide(To).c_str(), Attributes & ~FILE_ATTRIBUTE_READONLY);
            Error = LastErrorOr(MoveFileExW(Wide(From).c_str(), Wide(To).c_str(), Flags));
            if (Error != ERROR_SUCCESS)
                SetFileAttributesW(Wide(To).c_str(), Attributes);
        }
    }
    return Error;
}

DWORD SettableOf(DWORD Attributes) {
    const DWORD Settable = Attributes & kSettableAttributes;
    return Settable == 0 ? FILE_ATTRIBUTE_NORMAL : Settable;
}

struct CopyFailure {
    DWORD Error = ERROR_SUCCESS;
    std::string Path; // the file that failed: the source or the copy
};

// Copies From to a new file To in large pieces, with From's times and the
// given attributes; Record, when given, gets what was copied (times as they
// were before the reading, size as read). Only calls that cost little are
// made per file: Wine answers GetFileInformationByHandle with a lookup of
// the file's name that costs more than copying a 100 kB file.
CopyFailure CopyExactly(const std::string& From, const std::string& To, DWORD Attributes,
                        Entry* Record, Work& Job) {
    const FileHandle Source(CreateFileW(Wide(From).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!Source)
        return {GetLastError(), From};
    FILETIME Created, Accessed, Written;
    LARGE_INTEGER Size;
    if (!GetFileTime(Source.Get(), &Created, &Accessed, &Written) ||
        !GetFileSizeEx(Source.Get(), &Size))
        return {GetLastError(), From};

    // Made with its attributes, as a copy by the system is: a read-only
    // file made so still takes the writing through this handle.
    FileHandle Target(CreateFileW(Wide(To).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  SettableOf(Attributes) | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!Target)
        return {GetLastError(), To};
    std::vector<char>& Buffer = Job.Buffer;
    if (Buffer.size() < kPieceSize)
        Buffer.resize(kPieceSize);
    std::uint64_t Copied = 0;
    for (;;) {
        DWORD Read = 0;
        if (!ReadFile(Source.Get(), Buffer.data(), kPieceSize, &Read, nullptr))
            return {GetLastError(), From};
        if (Read == 0)
            break;
        DWORD Wrote = 0;
        if (!WriteFile(Target.Get(), Buffer.data(), Read, &Wrote, nullptr))
            return {GetLastError(), To};
        if (Wrote != Read)
            return {ERROR_DISK_FULL, To};
        Copied += Read;
        Job.KeepAlive();
    }
    // A file that shrank while it was read: the copy ends where it did.
    if (Copied != static_cast<std::uint64_t>(Size.QuadPart) && !SetEndOfFile(Target.Get()))
        return {GetLastError(), To};
    if (!SetFileTime(Target.Get(), &Created, &Accessed, &Written))
        return {GetLastError(), To};
    if (Record) {
        Record->Created = Created;
        Record->Accessed = Accessed;
        Record->Written = Written;
        Record->Size = Copied;
    }
    return {};
}

// --- The journal ---

std::string PhaseName(SavedPhase Phase) {
    return Phase == SavedPhase::Saved ? "saved" : "restoring";
}

std::string Stamps(const Entry& Item) {
    return Hex(Item.Attr) + "\t" + Hex(Ticks(Item.Created)) + "\t" + Hex(Ticks(Item.Accessed)) +
           "\t" + Hex(Ticks(Item.Written));
}

// One line per entry, tab-separated (no file name holds a tab), the
// relative path last.
std::string JournalText(const Journal& Saved) {
    std::string Text = std::string(kFirstLine) + "\r\n";
    Text += "Phase\t" + PhaseName(Saved.Phase) + "\r\n";
    Text += "Home\t" + Saved.HomeDir + "\r\n";
    Text += "Patches\t" + Saved.PatchDir + "\r\n";
    Text += std::string("Scope\t") + (Saved.WholeFolder ? "folder" : "files") + "\r\n";
    for (const Entry& Item : Saved.Entries) {
        switch (Item.Kind) {
        case EntryKind::Folder:
            Text += "D\t" + Stamps(Item) + "\t" + Item.Rel + "\r\n";
            break;
        case EntryKind::File:
            Text += "F\t" + Stamps(Item) + "\t" + Hex(Item.Size) + "\t" + Item.Rel + "\r\n";
            break;
        case EntryKind::Absent:
            Text += "A\t" + Item.Rel + "\r\n";
            break;
        case EntryKind::LeftAlone:
            Text += "L\t" + Item.Rel + "\r\n";
            break;
        }
    }
    return Text + kLastLine + "\r\n";
}

std::vector<std::string> Split(const std::string& Text, const std::string& Separator) {
    std::vector<std::string> Parts;
    std::size_t From = 0;
    for (;;) {
        const std::size_t At = Text.find(Separator, From);
        Parts.push_back(Text.substr(From, At == std::string::npos ? std::string::npos : At - From));
        if (At == std::string::npos)
            return Parts;
        From = At + Separator.size();
    }
}

bool ParseStamps(const std::vector<std::string>& Fields, Entry& Item) {
    std::uint64_t Attr = 0, Created = 0, Accessed = 0, Written = 0;
    if (!ParseHex(Fields[1], Attr) || !ParseHex(Fields[2], Created) ||
        !ParseHex(Fields[3], Accessed) || !ParseHex(Fields[4], Written))
        return false;
    Item.Attr = static_cast<DWORD>(Attr);
    Item.Created = FileTimeOf(Created);
    Item.Accessed = FileTimeOf(Accessed);
    Item.Written = FileTimeOf(Written);
    return true;
}

// Nothing unless the text is whole, from its first line to its last.
std::optional<Journal> ParseJournal(const std::string& Text) {
    const std::vector<std::string> Lines = Split(Text, "\r\n");
    if (Lines.size() < 7 || Lines[0] != kFirstLine || Lines[Lines.size() - 2] != kLastLine ||
        !Lines.back().empty())
        return std::nullopt;
    Journal Saved;
    auto Value = [&](std::size_t Index, const char* Name, std::string& Into) {
        const std::string Prefix = std::string(Name) + "\t";
        if (Lines[Index].compare(0, Prefix.size(), Prefix) != 0)
            return false;
        Into = Lines[Index].substr(Prefix.size());
        return true;
    };
    std::string Phase, Scope;
    if (!Value(1, "Phase", Phase) || !Value(2, "Home", Saved.HomeDir) ||
        !Value(3, "Patches", Saved.PatchDir) || !Value(4, "Scope", Scope))
        return std::nullopt;
    if (Phase != "saved" && Phase != "restoring")
        return std::nullopt;
    if (Scope != "folder" && Scope != "files")
        return std::nullopt;
    Saved.Phase = Phase == "saved" ? SavedPhase::Saved : SavedPhase::Restoring;
    Saved.WholeFolder = Scope == "folder";
    for (std::size_t Index = 5; Index + 2 < Lines.size(); ++Index) {
        const std::vector<std::string> Fields = Split(Lines[Index], "\t");
        Entry Item;
        const std::string& Kind = Fields[0];
        if (Kind == "D" && Fields.size() == 6 && ParseStamps(Fields, Item)) {
            Item.Kind = EntryKind::Folder;
            Item.Rel = Fields[5];
        } else if (Kind == "F" && Fields.size() == 7 && ParseStamps(Fields, Item) &&
                   ParseHex(Fields[5], Item.Size)) {
            Item.Kind = EntryKind::File;
            Item.Rel = Fields[6];
        } else if ((Kind == "A" || Kind == "L") && Fields.size() == 2) {
            Item.Kind = Kind == "A" ? EntryKind::Absent : EntryKind::LeftAlone;
            Item.Rel = Fields[1];
        } else {
            return std::nullopt;
        }
        Saved.Entries.push_back(std::move(Item));
    }
    return Saved;
}

std::optional<Journal> ReadJournal(const std::string& Folder) {
    const FileHandle File(CreateFileW(Wide(Folder + kJournal).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER Size;
    if (!File || !GetFileSizeEx(File.Get(), &Size) || Size.QuadPart > (1LL << 30))
        return std::nullopt;
    std::string Text(static_cast<std::size_t>(Size.QuadPart), '\0');
    DWORD Read = 0;
    if (!Text.empty() &&
        (!ReadFile(File.Get(), &Text[0], static_cast<DWORD>(Text.size()), &Read, nullptr) ||
         Read != Text.size()))
        return std::nullopt;
    return ParseJournal(Text);
}

// The journal is written beside its place, flushed, and then takes the
// place in one write-through move: whoever reads it finds the old text or
// the new one, never a part.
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
    return MoveOver(Next, Folder + kJournal);
}

// Whether every saved copy is there with the size it had: a saved state
// whose copies are not whole is no way back.
bool CopiesAreWhole(const std::string& Folder, const Journal& Saved, Work& Job) {
    for (const Entry& Item : Saved.Entries) {
        if (Item.Kind != EntryKind::File)
            continue;
        Job.KeepAlive();
        WIN32_FILE_ATTRIBUTE_DATA Data;
        if (!GetFileAttributesExW(Wide(Folder + kHomeCopy + Item.Rel).c_str(),
                                  GetFileExInfoStandard, &Data) ||
            IsDirectory(Data.dwFileAttributes) ||
            ((static_cast<std::uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow) !=
                Item.Size)
            return false;
    }
    return true;
}

// Whether Folder (a place, without a journal) holds nothing but what a save
// or a removal of ours leaves, so that removing it takes nobody's files.
bool HoldsOnlyOurs(const std::string& Folder) {
    DWORD Error = ERROR_SUCCESS;
    for (const ListedItem& Found : ListFolder(Folder, Error)) {
        const std::string Name = Upper(Found.Name);
        if (Name != Upper(kJournalNext) && Name != Upper(kJournalGone) &&
            Name != Upper(WithoutSlash(kHomeCopy)) && Name != Upper(WithoutSlash(kPatchCopy)))
            return false;
    }
    return Error == ERROR_SUCCESS;
}

// --- Saving ---

Entry EntryOf(EntryKind Kind, const std::string& Rel, const ListedItem& Found) {
    Entry Item;
    Item.Kind = Kind;
    Item.Rel = Rel;
    Item.Attr = Found.Attr;
    Item.Created = Found.Created;
    Item.Accessed = Found.Accessed;
    Item.Written = Found.Written;
    Item.Size = Found.Size;
    return Item;
}

// Lists the folder Rel of the home folder into Entries, folders before
// what they hold. Links and the patch folder are noted and not entered.
DWORD Survey(const std::string& Home, const std::string& Rel, const std::string& PatchFolder,
             std::vector<Entry>& Entries, std::string& FailedAt, Work& Job) {
    const std::string Folder = Rel.empty() ? Home : Home + Rel + "\\";
    DWORD Error = ERROR_SUCCESS;
    const std::vector<ListedItem> Found = ListFolder(Folder, Error);
    if (Error != ERROR_SUCCESS) {
        FailedAt = Folder;
        return Error;
    }
    for (const ListedItem& Item : Found) {
        Job.KeepAlive();
        const std::string ItemRel = Join(Rel, Item.Name);
        if (!(Item.Attr & FILE_ATTRIBUTE_DIRECTORY)) {
            Entries.push_back(EntryOf(EntryKind::File, ItemRel, Item));
        } else if (IsLink(Item.Attr) ||
                   (!PatchFolder.empty() && Comparable(Home + ItemRel) == PatchFolder)) {
            Entries.push_back(EntryOf(EntryKind::LeftAlone, ItemRel, Item));
        } else {
            Entries.push_back(EntryOf(EntryKind::Folder, ItemRel, Item));
            if (const DWORD Failed = Survey(Home, ItemRel, PatchFolder, Entries, FailedAt, Job))
                return Failed;
        }
    }
    return ERROR_SUCCESS;
}

// What is to be kept, or why it cannot be listed.
std::string SurveyScope(const std::string& HomeDir, const SaveOptions& Options, Journal& Saved,
                        Work& Job) {
    const std::string Home = WithSlash(HomeDir);
    if (!Options.Scope.WholeFolder) {
        for (const std::string& Name : Options.Scope.Files) {
            if (!StaysInHomeFolder(Name))
                return "\"" + Name + "\" does not name a file in the home folder.";
            Entry Item;
            Item.Rel = Name;
            WIN32_FILE_ATTRIBUTE_DATA Data;
            if (GetFileAttributesExW(Wide(Home + Name).c_str(), GetFileExInfoStandard, &Data)) {
                if (IsDirectory(Data.dwFileAttributes))
                    return Home + Name + " is a folder, not a file.";
                Item.Kind = EntryKind::File;
                Item.Size =
                    (static_cast<std::uint64_t>(Data.nFileSizeHigh) << 32) | Data.nFileSizeLow;
            } else {
                const DWORD Error = GetLastError();
                if (Error != ERROR_FILE_NOT_FOUND && Error != ERROR_PATH_NOT_FOUND)
                    return Reason(Home + Name, Error);
                Item.Kind = EntryKind::Absent;
            }
            Saved.Entries.push_back(std::move(Item));
        }
        return {};
    }
    ListedItem Root;
    WIN32_FILE_ATTRIBUTE_DATA Data;
    if (!GetFileAttributesExW(Wide(WithoutSlash(Home)).c_str(), GetFileExInfoStandard, &Data))
        return Reason(Home, GetLastError());
    Root.Attr = Data.dwFileAttributes;
    Root.Created = Data.ftCreationTime;
    Root.Accessed = Data.ftLastAccessTime;
    Root.Written = Data.ftLastWriteTime;
    Saved.Entries.push_back(EntryOf(EntryKind::Folder, "", Root));
    // A patch folder inside the home folder keeps its patches one by one.
    const std::string PatchFolder = !Options.PatchDir.empty() && IsWithin(Options.PatchDir, Home) &&
                                            Comparable(Options.PatchDir) != Comparable(Home)
                                        ? Comparable(Options.PatchDir)
                                        : std::string();
    std::string FailedAt;
    if (const DWORD Error = Survey(Home, "", PatchFolder, Saved.Entries, FailedAt, Job))
        return Reason(FailedAt, Error);
    return {};
}

std::optional<std::uint64_t> SystemFreeSpace(const std::string& Folder) {
    ULARGE_INTEGER Free;
    if (!GetDiskFreeSpaceExW(Wide(Folder).c_str(), &Free, nullptr, nullptr))
        return std::nullopt;
    return Free.QuadPart;
}

// Copies every file of the survey into Place; the first failure, for the user.
std::string CopyAll(const std::string& Home, const std::string& Place, Journal& Saved, Work& Job) {
    const std::string Copies = Place + kHomeCopy;
    if (!CreateDirectoryW(Wide(Copies).c_str(), nullptr))
        return Reason(Copies, GetLastError());
    for (Entry& Item : Saved.Entries) {
        Job.KeepAlive();
        const std::string Copy = Copies + Item.Rel;
        if (Item.Kind == EntryKind::Folder && !Item.Rel.empty()) {
            if (!CreateDirectoryW(Wide(Copy).c_str(), nullptr))
                return Reason(Copy, GetLastError());
        } else if (Item.Kind == EntryKind::File) {
            if (!Saved.WholeFolder)
                if (const DWORD Error = MakeFolders(ParentOf(Copy)))
                    return Reason(ParentOf(Copy), Error);
            const CopyFailure Failed = CopyExactly(Home + Item.Rel, Copy, Item.Attr, &Item, Job);
            if (Failed.Error != ERROR_SUCCESS)
                return Reason(Failed.Path, Failed.Error);
        }
    }
    return {};
}

void RemovePlace(const std::string& Place, Work& Job) {
    std::vector<std::string> Ignored;
    RemoveTreeNoting(WithoutSlash(Place), Ignored, Job);
}

// --- Putting back ---

bool SameContent(const std::string& First, const std::string& Second, Work& Job) {
    const DWORD Share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const FileHandle A(CreateFileW(Wide(First).c_str(), GENERIC_READ, Share, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    const FileHandle B(CreateFileW(Wide(Second).c_str(), GENERIC_READ, Share, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!A || !B)
        return false;
    // Half of the copies' buffer for each file.
    if (Job.Buffer.size() < kPieceSize)
        Job.Buffer.resize(kPieceSize);
    const DWORD Half = kPieceSize / 2;
    char* PieceA = Job.Buffer.data();
    char* PieceB = PieceA + Half;
    for (;;) {
        DWORD ReadA = 0, ReadB = 0;
        if (!ReadFile(A.Get(), PieceA, Half, &ReadA, nullptr) ||
            !ReadFile(B.Get(), PieceB, Half, &ReadB, nullptr) || ReadA != ReadB)
            return false;
        if (ReadA == 0)
            return true;
        if (std::memcmp(PieceA, PieceB, ReadA) != 0)
            return false;
        Job.KeepAlive();
    }
}

// Whether the file at Target is already what was saved: the same bytes,
// last-write time and attributes. The running Tovrin.exe cannot be
// replaced, and need not be when it is unchanged.
bool AlreadyBack(const std::string& Saved, const std::string& Target, Work& Job) {
    WIN32_FILE_ATTRIBUTE_DATA A, B;
    if (!GetFileAttributesExW(Wide(Saved).c_str(), GetFileExInfoStandard, &A) ||
        !GetFileAttributesExW(Wide(Target).c_str(), GetFileExInfoStandard, &B))
        return false;
    return A.nFileSizeHigh == B.nFileSizeHigh && A.nFileSizeLow == B.nFileSizeLow &&
           Ticks(A.ftLastWriteTime) == Ticks(B.ftLastWriteTime) &&
           SettableOf(A.dwFileAttributes) == SettableOf(B.dwFileAttributes) &&
           SameContent(Saved, Target, Job);
}

// Moves From (with Attributes) over To. Where no rename reaches, on another
// drive, From is copied beside To under a temporary name that then replaces
// To in one rename, and From goes last, so a kill at any moment leaves it to
// be copied again. Once a move has met another drive, OtherDrive says so
// and the moves between the same two folders go straight to the copy.
DWORD PutOver(const std::string& From, const std::string& To, DWORD Attributes, const char* Suffix,
              bool& OtherDrive, Work& Job) {
    if (!OtherDrive) {
        const DWORD Error = MoveOver(From, To);
        if (Error != ERROR_NOT_SAME_DEVICE)
            return Error;
        OtherDrive = true;
    }
    const std::string Temporary = To + Suffix;
    CopyFailure Failed = CopyExactly(From, Temporary, Attributes, nullptr, Job);
    // A temporary copy that a cut-off run left read-only or hidden.
    if (Failed.Error == ERROR_ACCESS_DENIED && Failed.Path == Temporary &&
        DeleteEvenReadOnly(Temporary) == ERROR_SUCCESS)
        Failed = CopyExactly(From, Temporary, Attributes, nullptr, Job);
    if (Failed.Error != ERROR_SUCCESS) {
        if (Failed.Path == Temporary)
            DeleteEvenReadOnly(Temporary);
        return Failed.Error;
    }
    if (const DWORD Error = MoveOver(Temporary, To)) {
        DeleteEvenReadOnly(Temporary);
        return Error;
    }
    return DeleteEvenReadOnly(From);
}

// Puts one saved file back in its place. A saved copy that is gone was put
// back by an earlier try that was cut off.
void PutFileBack(const std::string& Copies, const std::string& Home, const Entry& Item,
                 bool& OtherDrive, std::vector<std::string>& Problems, Work& Job) {
    const std::string Saved = Copies + Item.Rel;
    const std::string Target = Home + Item.Rel;
    // Tried first: nearly always it is all there is to do.
    DWORD Error = PutOver(Saved, Target, Item.Attr, kRestoringSuffix, OtherDrive, Job);
    if (Error == ERROR_SUCCESS)
        return;
    if (GetFileAttributesW(Wide(Saved).c_str()) == INVALID_FILE_ATTRIBUTES) {
        if (!FileExists(Target))
            Problems.push_back(Target + ": it is missing, and so is its saved copy.");
        return;
    }
    if (IsDirectory(GetFileAttributesW(Wide(Target).c_str()))) {
        RemoveTreeNoting(Target, Problems, Job);
        Error = PutOver(Saved, Target, Item.Attr, kRestoringSuffix, OtherDrive, Job);
    }
    if (Error != ERROR_SUCCESS && !AlreadyBack(Saved, Target, Job))
        Problems.push_back(Reason(Target, Error));
}

// Removes, below the folder Rel of the home folder, what the run added: a
// name the saved state does not have, or has as the other kind.
void RemoveAdded(const std::string& Home, const std::string& Rel,
                 const std::map<std::string, const Entry*>& Saved,
                 std::vector<std::string>& Problems, Work& Job) {
    const std::string Folder = Rel.empty() ? Home : Home + Rel + "\\";
    DWORD Error = ERROR_SUCCESS;
    const std::vector<ListedItem> Found = ListFolder(Folder, Error);
    if (Error != ERROR_SUCCESS) {
        Problems.push_back(Reason(Folder, Error));
        return;
    }
    for (const ListedItem& Item : Found) {
        Job.KeepAlive();
        const std::string ItemRel = Join(Rel, Item.Name);
        const bool Folderish = (Item.Attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const auto Known = Saved.find(Upper(ItemRel));
        if (Known != Saved.end()) {
            const EntryKind Kind = Known->second->Kind;
            if (Kind == EntryKind::LeftAlone)
                continue;
            if (Kind == EntryKind::File && !Folderish)
                continue;
            if (Kind == EntryKind::Folder && Folderish && !IsLink(Item.Attr)) {
                RemoveAdded(Home, ItemRel, Saved, Problems, Job);
                continue;
            }
        }
        RemoveAnything(Home + ItemRel, Problems, Job);
    }
}

void StampFolder(const std::string& Path, const Entry& Item, std::vector<std::string>& Problems) {
    {
        const FileHandle Folder(CreateFileW(Wide(WithoutSlash(Path)).c_str(), FILE_WRITE_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                            nullptr));
        if (!Folder || !SetFileTime(Folder.Get(), &Item.Created, &Item.Accessed, &Item.Written)) {
            Problems.push_back(Reason(Path, GetLastError()));
            return;
        }
    }
    if (!SetFileAttributesW(Wide(WithoutSlash(Path)).c_str(), SettableOf(Item.Attr)))
        Problems.push_back(Reason(Path, GetLastError()));
}

void PutPatchesBack(const std::string& Place, const std::string& PatchDir,
                    std::vector<std::string>& Problems, Work& Job) {
    const std::string Kept = Place + kPatchCopy;
    DWORD Error = ERROR_SUCCESS;
    const std::vector<ListedItem> Found = ListFolder(Kept, Error);
    if (Found.empty() || PatchDir.empty())
        return;
    if (const DWORD Failed = MakeFolders(PatchDir)) {
        Problems.push_back(Reason(PatchDir, Failed));
        return;
    }
    const std::string Part = Upper(kPartSuffix);
    bool OtherDrive = false;
    for (const ListedItem& Item : Found) {
        Job.KeepAlive();
        const std::string Name = Item.Name;
        if (Item.Attr & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        // A piece of a patch whose keeping was cut off; the patch stayed.
        if (Name.size() > Part.size() &&
            Upper(Name).compare(Name.size() - Part.size(), Part.size(), Part) == 0) {
            DeleteEvenReadOnly(Kept + Name);
            continue;
        }
        const DWORD Moved = PutOver(Kept + Name, WithSlash(PatchDir) + Name, Item.Attr,
                                    kRestoringSuffix, OtherDrive, Job);
        if (Moved != ERROR_SUCCESS)
            Problems.push_back(Reason(WithSlash(PatchDir) + Name, Moved));
    }
}

} // namespace

SaveScope WholeHomeFolder() {
    return {};
}

SaveScope OnlyFile(const std::string& Name) {
    SaveScope Scope;
    Scope.WholeFolder = false;
    Scope.Files.push_back(Name);
    return Scope;
}

std::vector<std::string> SavedStatePlaces(const std::string& HomeDir) {
    std::vector<std::string> Places;
    std::string Home = HomeDir;
    for (char& C : Home)
        if (C == '/')
            C = '\\';
    while (!Home.empty() && Home.back() == '\\')
        Home.pop_back();
    const std::size_t Slash = Home.find_last_of('\\');
    const std::string Name = Slash == std::string::npos ? std::string() : Home.substr(Slash + 1);
    // A drive's root ("C:") or a share's ("\\server\share") has no sibling.
    const bool Share = Home.compare(0, 2, "\\\\") == 0;
    const std::size_t Slashes =
        static_cast<std::size_t>(std::count(Home.begin(), Home.end(), '\\'));
    if (!Name.empty() && (Share ? Slashes > 3 : Slashes > 0))
        Places.push_back(Home + kSavedSiblingSuffix + "\\");

    const std::string Local = ShellFolderPath(CSIDL_LOCAL_APPDATA);
    if (!Local.empty()) {
        // Named after the home folder, for whoever looks, and after a hash
        // of its full path, so that two homes of one name do not meet.
        std::uint32_t Hash = 2166136261u;
        for (unsigned char C : Comparable(HomeDir)) {
            Hash ^= C;
            Hash *= 16777619u;
        }
        std::string Digits = Hex(Hash);
        Digits.insert(0, 8 - Digits.size(), '0');
        Places.push_back(WithSlash(Local) + "Tamsel\\Tovrin\\Saved\\" +
                         (Name.empty() || Name.back() == ':' ? std::string("Home") : Name) + "-" +
                         Digits + "\\");
    }
    return Places;
}

std::optional<SavedState> FindSavedState(const std::string& HomeDir,
                                         const std::function<void()>& Pump) {
    Work Job{Pump};
    for (const std::string& Place : SavedStatePlaces(HomeDir)) {
        if (!IsDirectory(AttributesOf(Place)))
            continue;
        const std::optional<Journal> Saved = ReadJournal(Place);
        if (!Saved) {
            // A save or a removal that was cut off; never anyone else's.
            if (HoldsOnlyOurs(Place))
                RemovePlace(Place, Job);
            continue;
        }
        // The place of another home folder whose name met this one's.
        if (Comparable(Saved->HomeDir) != Comparable(HomeDir))
            continue;
        SavedState State{Place, Saved->HomeDir, Saved->PatchDir, Saved->Phase};
        if (Saved->Phase == SavedPhase::Saved && !CopiesAreWhole(Place, *Saved, Job)) {
            DiscardSavedState(State, Pump);
            continue;
        }
        return State;
    }
    return std::nullopt;
}

SaveOutcome SaveHomeFolder(const std::string& HomeDir, const SaveOptions& Options) {
    SaveOutcome Outcome;
    const std::string Lead = "No way back could be kept: ";
    if (!IsDirectory(AttributesOf(HomeDir))) {
        Outcome.Problem = Lead + Reason(HomeDir, ERROR_PATH_NOT_FOUND);
        return Outcome;
    }
    if (const std::optional<SavedState> Earlier = FindSavedState(HomeDir)) {
        Outcome.Problem =
            Lead + "the way back kept by an earlier run is still in " + Earlier->Folder + ".";
        return Outcome;
    }
    Work Job{Options.Pump};
    Journal Saved;
    Saved.HomeDir = HomeDir;
    Saved.PatchDir = Options.PatchDir;
    Saved.WholeFolder = Options.Scope.WholeFolder;
    if (const std::string Problem = SurveyScope(HomeDir, Options, Saved, Job); !Problem.empty()) {
        Outcome.Problem = Lead + Problem;
        return Outcome;
    }
    std::uint64_t Needed = kSlackTotal;
    for (const Entry& Item : Saved.Entries)
        Needed += Item.Size + kSlackPerEntry;

    std::string Refusals;
    auto Refuse = [&](const std::string& Place, const std::string& Why) {
        Refusals += (Refusals.empty() ? "" : "; ") + Place + ": " + Why;
    };
    for (const std::string& Place : SavedStatePlaces(HomeDir)) {
        if (IsWithin(Place, HomeDir) ||
            (!Options.PatchDir.empty() && IsWithin(Place, Options.PatchDir))) {
            Refuse(Place, "it lies inside the home or the patch folder");
            continue;
        }
        const DWORD Existing = AttributesOf(Place);
        if (Existing != INVALID_FILE_ATTRIBUTES) {
            Refuse(Place, IsDirectory(Existing) ? "a folder of another owner has its name"
                                                : "a file has its name");
            continue;
        }
        // The room is asked of the nearest folder there is, so that nothing
        // is made where there is no room.
        const std::string Parent = ParentOf(Place);
        std::string Nearest = Parent;
        while (!IsDirectory(AttributesOf(Nearest))) {
            const std::string Above = ParentOf(Nearest);
            if (Above.empty() || Above == Nearest)
                break;
            Nearest = Above;
        }
        const std::optional<std::uint64_t> Free =
            Options.FreeSpace ? Options.FreeSpace(Nearest) : SystemFreeSpace(Nearest);
        if (Free && *Free < Needed) {
            Refuse(Place, "not enough room (" + Megabytes(Needed) + " needed, " + Megabytes(*Free) +
                              " free)");
            continue;
        }
        if (const DWORD Error = MakeFolders(Parent)) {
            Refuse(Place, SystemErrorText(Error));
            continue;
        }
        if (!CreateDirectoryW(Wide(WithoutSlash(Place)).c_str(), nullptr)) {
            Refuse(Place, SystemErrorText(GetLastError()));
            continue;
        }
        // Out of the user's sight in the folder beside the application's.
        SetFileAttributesW(Wide(WithoutSlash(Place)).c_str(), FILE_ATTRIBUTE_HIDDEN);
        std::string Problem = CopyAll(WithSlash(HomeDir), Place, Saved, Job);
        if (Problem.empty())
            if (const DWORD Error = WriteJournal(Place, Saved))
                Problem = Reason(Place + kJournal, Error);
        if (!Problem.empty()) {
            RemovePlace(Place, Job);
            Outcome.Problem = Lead + Problem;
            return Outcome;
        }
        Outcome.Saved = true;
        Outcome.State = {Place, HomeDir, Options.PatchDir, SavedPhase::Saved};
        return Outcome;
    }
    Outcome.Problem = Lead + (Refusals.empty() ? "there is no place for it." : Refusals + ".");
    return Outcome;
}

unsigned long KeepPatch(const SavedState& State, const std::string& PatchPath,
                        PatchSignatureFile Signature) {
    const std::string Kept = State.Folder + kPatchCopy;
    if (!CreateDirectoryW(Wide(Kept).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return GetLastError();
    const std::string Name = PatchPath.substr(PatchPath.find_last_of('\\') + 1);
    const std::function<void()> NoPump;
    Work Job{NoPump};
    bool OtherDrive = false;
    auto KeepOne = [&](const std::string& From, const std::string& To) {
        const DWORD Attributes = GetFileAttributesW(Wide(From).c_str());
        if (Attributes == INVALID_FILE_ATTRIBUTES)
            return GetLastError();
        return PutOver(From, To, Attributes, kPartSuffix, OtherDrive, Job);
    };
    if (const DWORD Error = KeepOne(PatchPath, Kept + Name))
        return Error;
    const std::string SignaturePath = PatchPath + ".sig";
    if (Signature == PatchSignatureFile::StaysInFolder || !FileExists(SignaturePath))
        return ERROR_SUCCESS;
    return KeepOne(SignaturePath, Kept + Name + ".sig");
}

std::vector<std::string> KeptPatches(const SavedState& State) {
    std::vector<std::string> Names;
    DWORD Error = ERROR_SUCCESS;
    const std::string Part = Upper(kPartSuffix);
    for (const ListedItem& Found : ListFolder(State.Folder + kPatchCopy, Error)) {
        const std::string Name = Found.Name;
        if (!(Found.Attr & FILE_ATTRIBUTE_DIRECTORY) &&
            !(Name.size() > Part.size() &&
              Upper(Name).compare(Name.size() - Part.size(), Part.size(), Part) == 0))
            Names.push_back(Name);
    }
    return Names;
}

RestoreOutcome RestoreHomeFolder(const SavedState& State, const std::function<void()>& Pump) {
    RestoreOutcome Outcome;
    Work Job{Pump};
    std::optional<Journal> Saved = ReadJournal(State.Folder);
    if (!Saved) {
        Outcome.Problems.push_back(State.Folder + ": there is no saved state here.");
        return Outcome;
    }
    // From here on a restore that is cut off is finished by the next run:
    // the home folder is never left half put back.
    if (Saved->Phase == SavedPhase::Saved) {
        if (!CopiesAreWhole(State.Folder, *Saved, Job)) {
            Outcome.Problems.push_back(State.Folder + ": the saved copies are not whole.");
            return Outcome;
        }
        Saved->Phase = SavedPhase::Restoring;
        if (const DWORD Error = WriteJournal(State.Folder, *Saved)) {
            Outcome.Problems.push_back(Reason(State.Folder + kJournal, Error));
            return Outcome;
        }
    }
    const std::string Home = WithSlash(Saved->HomeDir);
    const std::string Copies = State.Folder + kHomeCopy;
    std::vector<std::string>& Problems = Outcome.Problems;
    if (const DWORD Error = MakeFolders(Home)) {
        Problems.push_back(Reason(Home, Error));
        return Outcome;
    }

    if (Saved->WholeFolder) {
        std::map<std::string, const Entry*> Index;
        for (const Entry& Item : Saved->Entries)
            Index[Upper(Item.Rel)] = &Item;
        RemoveAdded(Home, "", Index, Problems, Job);
    } else {
        for (const Entry& Item : Saved->Entries) {
            if (Item.Kind == EntryKind::Absent)
                RemoveAnything(Home + Item.Rel, Problems, Job);
            else
                DeleteEvenReadOnly(Home + Item.Rel + kRestoringSuffix);
        }
    }
    for (const Entry& Item : Saved->Entries) {
        if (Item.Kind != EntryKind::Folder || Item.Rel.empty())
            continue;
        const std::string Path = Home + Item.Rel;
        if (!IsDirectory(GetFileAttributesW(Wide(Path).c_str())) &&
            !CreateDirectoryW(Wide(Path).c_str(), nullptr))
            Problems.push_back(Reason(Path, GetLastError()));
    }
    bool OtherDrive = false;
    for (const Entry& Item : Saved->Entries) {
        if (Item.Kind != EntryKind::File)
            continue;
        Job.KeepAlive();
        if (!Saved->WholeFolder)
            MakeFolders(ParentOf(Home + Item.Rel));
        PutFileBack(Copies, Home, Item, OtherDrive, Problems, Job);
    }
    // Before the folders' times: the patch folder may lie inside the home
    // folder, and making it again changes the times of the one above.
    PutPatchesBack(State.Folder, Saved->PatchDir, Problems, Job);
    // Last, deepest first: putting files in a folder changes its times.
    for (auto Item = Saved->Entries.rbegin(); Item != Saved->Entries.rend(); ++Item)
        if (Item->Kind == EntryKind::Folder)
            StampFolder(Home + Item->Rel, *Item, Problems);

    if (Problems.empty()) {
        DiscardSavedState(State, Pump);
        Outcome.Restored = true;
    }
    return Outcome;
}

std::optional<RestoreOutcome> FinishInterruptedRestore(const std::string& HomeDir,
                                                       const std::function<void()>& Pump) {
    const std::optional<SavedState> Found = FindSavedState(HomeDir, Pump);
    if (!Found || Found->Phase != SavedPhase::Restoring)
        return std::nullopt;
    return RestoreHomeFolder(*Found, Pump);
}

bool DiscardSavedState(const SavedState& State, const std::function<void()>& Pump) {
    const std::string Journal = State.Folder + kJournal;
    if (FileExists(Journal) && MoveOver(Journal, State.Folder + kJournalGone) != ERROR_SUCCESS)
        return false;
    Work Job{Pump};
    std::vector<std::string> Problems;
    RemoveTreeNoting(WithoutSlash(State.Folder), Problems, Job);
    return Problems.empty() && !PathExists(State.Folder);
}
