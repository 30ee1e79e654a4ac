#include "files/TreeRemoval.h"

#include "base/FileSystem.h"
#include "base/KernelHandles.h"
#include "base/WideText.h"
#include "files/ComparablePath.h"
#include "files/DirectoryList.h"
#include "files/PumpThrottle.h"
#include "text/DateText.h"

#include <windows.h>

#include <shlobj.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kAllFiles =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool IsGone(DWORD Error) {
    return Error == ERROR_SUCCESS || Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND;
}

void NoteLeft(RemovalReport& Report, const std::string& Path, DWORD Error) {
    if (!IsGone(Error))
        Report.Left.push_back({Path, Error});
}

// A file that resists does not keep the others from going: the user is
// told of each one that stays.
bool DeleteFilesNoting(const std::string& Folder, const std::string& Mask, double OlderThan,
                       RemovalReport* Report, const std::function<void()>& Pump) {
    ListingRequest Request;
    Request.Path = Folder + Mask;
    Request.Options = OlderThan == 0 ? 0 : ldByDate;
    Request.Attr = kAllFiles;
    Request.Pump = Pump;
    bool AllGone = true;
    for (const ListingEntry& Entry : ListDirectory(Request)) {
        if (OlderThan != 0 && !(DosDateTimeToDateTime(Entry.Time) < OlderThan))
            break;
        const DWORD Error = DeleteEvenReadOnly(Folder + Entry.Name);
        if (!IsGone(Error)) {
            AllGone = false;
            if (Report)
                NoteLeft(*Report, Folder + Entry.Name, Error);
        }
    }
    return AllGone;
}

std::string WithoutTrailingSlash(std::string Path) {
    while (Path.size() > 1 && Path.back() == '\\')
        Path.pop_back();
    return Path;
}

bool IsLink(const std::string& Folder) {
    const DWORD Attributes = GetFileAttributesW(Wide(WithoutTrailingSlash(Folder)).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES &&
           (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A link to a folder goes, never what it points to.
void RemoveLink(const std::string& Folder) {
    RemoveFolderLink(WithoutTrailingSlash(Folder));
}

// The walk by path, for systems without the native calls (Windows 9x). A
// folder swapped for a link between its check and its listing would
// redirect it; there is nothing to open a folder with there.
void RemoveTreeByPath(const std::string& Folder, bool Top, const RemovalOptions& Options,
                      RemovalReport& Report) {
    // What a link points to belongs to someone else: at most the link goes.
    if (IsLink(Folder)) {
        RemoveLink(Folder);
        return;
    }
    if (!Top && Options.FolderOpened)
        Options.FolderOpened(Folder);
    const std::size_t Before = Report.Left.size();
    ListingRequest Folders;
    Folders.Path = Folder;
    Folders.Options = ldDirsOnly;
    Folders.IncludePath = true;
    Folders.Pump = Options.Pump;
    for (const ListingEntry& Entry : ListDirectory(Folders))
        RemoveTreeByPath(Entry.Name + "\\", false, Options, Report);
    DeleteFilesNoting(Folder, "*.*", 0, &Report, Options.Pump);
    if (RemoveDirectoryW(Wide(Folder).c_str()))
        return;
    const DWORD Error = GetLastError();
    if (Top)
        Report.Error = IsGone(Error) ? 0 : Error;
    else if (Report.Left.size() == Before)
        NoteLeft(Report, WithoutTrailingSlash(Folder), Error);
}

// The native calls that open, list and delete relative to an open folder;
// all of them are in ntdll.dll from Windows NT 4 on, none on Windows 9x.
struct NativeCalls {
    using OpenCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                      ULONG, ULONG);
    using ListCall = NTSTATUS(NTAPI*)(HANDLE, HANDLE, PVOID, PVOID, PIO_STATUS_BLOCK, PVOID, ULONG,
                                      FILE_INFORMATION_CLASS, BOOLEAN, PUNICODE_STRING, BOOLEAN);
    using SetCall = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG,
                                     FILE_INFORMATION_CLASS);
    using ErrorCall = ULONG(NTAPI*)(NTSTATUS);

    OpenCall Open = nullptr;
    ListCall List = nullptr;
    SetCall Set = nullptr;
    ErrorCall ErrorOf = nullptr;

    bool Present() const { return Open && List && Set && ErrorOf; }
};

template <typename Call> Call Lookup(HMODULE Module, const char* Name) {
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(Module, Name)));
}

NativeCalls FindNativeCalls() {
    NativeCalls Calls;
    if (const HMODULE Ntdll = GetModuleHandleA("ntdll.dll")) {
        Calls.Open = Lookup<NativeCalls::OpenCall>(Ntdll, "NtOpenFile");
        Calls.List = Lookup<NativeCalls::ListCall>(Ntdll, "NtQueryDirectoryFile");
        Calls.Set = Lookup<NativeCalls::SetCall>(Ntdll, "NtSetInformationFile");
        Calls.ErrorOf = Lookup<NativeCalls::ErrorCall>(Ntdll, "RtlNtStatusToDosError");
    }
    return Calls;
}

constexpr NTSTATUS kStatusNoMoreFiles = static_cast<NTSTATUS>(0x80000006);
constexpr NTSTATUS kStatusNoSuchFile = static_cast<NTSTATUS>(0xC000000F);
constexpr NTSTATUS kStatusInvalidInfoClass = static_cast<NTSTATUS>(0xC0000003);
constexpr NTSTATUS kStatusInvalidParameter = static_cast<NTSTATUS>(0xC000000D);
constexpr NTSTATUS kStatusNotSupported = static_cast<NTSTATUS>(0xC00000BB);

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK kListAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;
constexpr ACCESS_MASK kDeleteAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

// One entry of an open folder as the system lists it. Id is the file's
// number on its volume, 0 where the listing gives none.
struct FolderEntry {
    std::wstring Name;
    DWORD Attributes = 0;
    LONGLONG Id = 0;
};

bool IsDirectory(DWORD Attributes) {
    return (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
bool IsReparsePoint(DWORD Attributes) {
    return (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

template <typename Info> void AddEntries(const char* Buffer, std::vector<FolderEntry>& Entries) {
    for (const char* At = Buffer;;) {
        const auto* Found = reinterpret_cast<const Info*>(At);
        std::wstring Name(Found->FileName, Found->FileNameLength / sizeof(WCHAR));
        if (Name != L"." && Name != L"..") {
            FolderEntry Entry;
            Entry.Name = std::move(Name);
            Entry.Attributes = Found->FileAttributes;
            if constexpr (std::is_same_v<Info, FILE_ID_BOTH_DIR_INFORMATION>)
                Entry.Id = Found->FileId.QuadPart;
            Entries.push_back(std::move(Entry));
        }
        if (Found->NextEntryOffset == 0)
            return;
        At += Found->NextEntryOffset;
    }
}

struct NativeWalk {
    NativeCalls Calls;
    const RemovalOptions& Options;
    RemovalReport& Report;
    PumpThrottle Pump;
};

// The entries of the open folder, in the system's order, without "." and
// "..". A listing that fails midway gives what it had.
std::vector<FolderEntry> ListOpenFolder(NativeWalk& Walk, HANDLE Folder) {
    std::vector<FolderEntry> Entries;
    std::vector<LONGLONG> Buffer(8192); // 64 KB, aligned for the records
    FILE_INFORMATION_CLASS Class = FileIdBothDirectoryInformation;
    for (bool First = true;; First = false) {
        Walk.Pump.Tick();
        IO_STATUS_BLOCK Io = {};
        const NTSTATUS Status = Walk.Calls.List(
            Folder, nullptr, nullptr, nullptr, &Io, Buffer.data(),
            static_cast<ULONG>(Buffer.size() * sizeof(LONGLONG)), Class, FALSE, nullptr, First);
        // Some file systems (network shares of old servers) list no ids.
        if (First && Class == FileIdBothDirectoryInformation &&
            (Status == kStatusInvalidInfoClass || Status == kStatusInvalidParameter ||
             Status == kStatusNotSupported)) {
            Class = FileDirectoryInformation;
            First = true;
            continue;
        }
        if (Status < 0 || Status == kStatusNoMoreFiles || Status == kStatusNoSuchFile)
            return Entries;
        if (Class == FileIdBothDirectoryInformation)
            AddEntries<FILE_ID_BOTH_DIR_INFORMATION>(reinterpret_cast<const char*>(Buffer.data()),
                                                     Entries);
        else
            AddEntries<FILE_DIRECTORY_INFORMATION>(reinterpret_cast<const char*>(Buffer.data()),
                                                   Entries);
    }
}

// An entry of an open folder, opened as itself: a link is not followed.
struct OpenEntry {
    KernelObject Handle;
    ACCESS_MASK Access = 0;
    DWORD Refused = 0; // the system's error code for the first access asked for
};

// Opens Name inside Parent with the first of Accesses that the system grants.
OpenEntry OpenInside(const NativeCalls& Calls, HANDLE Parent, const std::wstring& Name, ULONG Kind,
                     std::initializer_list<ACCESS_MASK> Accesses) {
    UNICODE_STRING Unicode;
    Unicode.Buffer = const_cast<PWSTR>(Name.c_str());
    Unicode.Length = Unicode.MaximumLength = static_cast<USHORT>(Name.size() * sizeof(WCHAR));
    OBJECT_ATTRIBUTES Attributes;
    InitializeObjectAttributes(&Attributes, &Unicode, OBJ_CASE_INSENSITIVE, Parent, nullptr);
    OpenEntry Entry;
    for (ACCESS_MASK Access : Accesses) {
        IO_STATUS_BLOCK Io = {};
        const NTSTATUS Status =
            Calls.Open(Entry.Handle.Receive(), Access | SYNCHRONIZE, &Attributes, &Io, kShareAll,
                       Kind | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT |
                           FILE_SYNCHRONOUS_IO_NONALERT);
        if (Status >= 0) {
            Entry.Access = Access;
            return Entry;
        }
        Entry.Handle.Release(); // nothing was opened
        if (Entry.Refused == 0)
            Entry.Refused = Calls.ErrorOf(Status);
        if (IsGone(Entry.Refused))
            break;
    }
    return Entry;
}

bool SetDeleted(const NativeCalls& Calls, HANDLE Opened, NTSTATUS& Status) {
    FILE_DISPOSITION_INFORMATION Disposition = {TRUE};
    IO_STATUS_BLOCK Io = {};
    Status = Calls.Set(Opened, &Io, &Disposition, sizeof Disposition, FileDispositionInformation);
    return Status >= 0;
}

// Deletes what Opened holds, when it was opened with the right to: it goes
// as the handle closes. When the first try fails, the attributes are
// cleared (read-only, hidden, system) and it is tried once more. The
// system's error code; 0 on success.
DWORD DeleteOpened(const NativeCalls& Calls, HANDLE Opened, ACCESS_MASK Access, DWORD Refused) {
    if ((Access & DELETE) == 0)
        return Refused;
    NTSTATUS Status = 0;
    if (SetDeleted(Calls, Opened, Status))
        return ERROR_SUCCESS;
    if ((Access & FILE_WRITE_ATTRIBUTES) != 0) {
        FILE_BASIC_INFORMATION Basic = {}; // times of 0 stay as they are
        Basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        IO_STATUS_BLOCK Io = {};
        Calls.Set(Opened, &Io, &Basic, sizeof Basic, FileBasicInformation);
        if (SetDeleted(Calls, Opened, Status))
            return ERROR_SUCCESS;
    }
    return Calls.ErrorOf(Status);
}

void EmptyOpenFolder(NativeWalk& Walk, HANDLE Folder, const std::string& Path);

// Deletes the open folder once it is empty. A folder that still holds
// something is not marked: Wine, after the folder has been listed through
// the same handle, takes the mark and then quietly keeps the folder.
DWORD DeleteEmptiedFolder(NativeWalk& Walk, HANDLE Folder, ACCESS_MASK Access, DWORD Refused) {
    if (!ListOpenFolder(Walk, Folder).empty())
        return ERROR_DIR_NOT_EMPTY;
    return DeleteOpened(Walk.Calls, Folder, Access, Refused);
}

// Removes the folder Entry of the open folder Parent, everything in it
// first. It is opened once, without following a link, and checked through
// that handle; what is in it is listed and deleted through that handle too,
// so that swapping the folder for a link now changes nothing.
void RemoveFolderInside(NativeWalk& Walk, HANDLE Parent, const FolderEntry& Entry,
                        const std::string& Path) {
    const OpenEntry Folder = OpenInside(Walk.Calls, Parent, Entry.Name, FILE_DIRECTORY_FILE,
                                        {kListAccess | kDeleteAccess, kListAccess});
    if (!Folder.Handle) {
        NoteLeft(Walk.Report, Path, Folder.Refused);
        return;
    }
    BY_HANDLE_FILE_INFORMATION Info;
    if (!GetFileInformationByHandle(Folder.Handle.Get(), &Info)) {
        NoteLeft(Walk.Report, Path, GetLastError());
        return;
    }
    // What a link points to belongs to someone else: at most the link goes,
    // and only when it was opened as itself.
    if (IsReparsePoint(Info.dwFileAttributes)) {
        DeleteOpened(Walk.Calls, Folder.Handle.Get(), Folder.Access, Folder.Refused);
        return;
    }
    // A link listed as one but opened as its target (Wine opens the target
    // of a Unix link), or a folder swapped between listing and opening on
    // such a system: the folder opened is not the folder listed.
    const LONGLONG OpenedId =
        static_cast<LONGLONG>((ULONGLONG{Info.nFileIndexHigh} << 32) | Info.nFileIndexLow);
    if (IsReparsePoint(Entry.Attributes) ||
        (Entry.Id != 0 && OpenedId != 0 && Entry.Id != OpenedId))
        return;

    if (Walk.Options.FolderOpened)
        Walk.Options.FolderOpened(Path + "\\");
    const std::size_t Before = Walk.Report.Left.size();
    EmptyOpenFolder(Walk, Folder.Handle.Get(), Path + "\\");
    const DWORD Error =
        DeleteEmptiedFolder(Walk, Folder.Handle.Get(), Folder.Access, Folder.Refused);
    // A folder that stays because something named in it stays is not named.
    if (Walk.Report.Left.size() == Before)
        NoteLeft(Walk.Report, Path, Error);
}

// Deletes everything in the open folder at Path (ending with "\"): its
// subfolders in the listed order, each completely before the next, then
// its files. Hidden and system subfolders are left alone unless the
// options say otherwise.
void EmptyOpenFolder(NativeWalk& Walk, HANDLE Folder, const std::string& Path) {
    const std::vector<FolderEntry> Entries = ListOpenFolder(Walk, Folder);
    for (const FolderEntry& Entry : Entries) {
        const bool Hidden =
            (Entry.Attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
        if (IsDirectory(Entry.Attributes) && (!Hidden || Walk.Options.Hidden == HiddenFolders::Go))
            RemoveFolderInside(Walk, Folder, Entry, Path + Utf8(Entry.Name));
    }
    for (const FolderEntry& Entry : Entries) {
        if (IsDirectory(Entry.Attributes))
            continue;
        Walk.Pump.Tick();
        const OpenEntry File = OpenInside(Walk.Calls, Folder, Entry.Name, FILE_NON_DIRECTORY_FILE,
                                          {kDeleteAccess, DELETE});
        const DWORD Error =
            File.Handle ? DeleteOpened(Walk.Calls, File.Handle.Get(), File.Access, File.Refused)
                        : File.Refused;
        NoteLeft(Walk.Report, Path + Utf8(Entry.Name), Error);
    }
}

// The walk through opened folders. The top folder is opened by its path,
// as the caller named it.
void RemoveTreeOpened(const NativeCalls& Calls, const std::string& Root,
                      const RemovalOptions& Options, RemovalReport& Report, bool FileToo) {
    const std::string Path = WithoutTrailingSlash(Root);
    const DWORD Flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    ACCESS_MASK Access = kListAccess | kDeleteAccess;
    FileHandle Top(CreateFileW(Wide(Path).c_str(), Access | SYNCHRONIZE, kShareAll, nullptr,
                               OPEN_EXISTING, Flags, nullptr));
    const DWORD Refused = Top ? ERROR_SUCCESS : GetLastError();
    if (!Top && !IsGone(Refused)) {
        // Without the right to delete it, what is inside may still go.
        Access = kListAccess;
        Top = FileHandle(CreateFileW(Wide(Path).c_str(), Access | SYNCHRONIZE, kShareAll, nullptr,
                                     OPEN_EXISTING, Flags, nullptr));
    }
    if (!Top) {
        Report.Error = IsGone(Refused) ? 0 : Refused;
        return;
    }
    BY_HANDLE_FILE_INFORMATION Info;
    if (!GetFileInformationByHandle(Top.Get(), &Info)) {
        Report.Error = GetLastError();
        return;
    }
    // What a link points to belongs to someone else: at most the link goes.
    // Wine opens the target of a Unix link, whose name alone shows the link.
    if (IsReparsePoint(Info.dwFileAttributes)) {
        DeleteOpened(Calls, Top.Get(), Access, Refused);
        return;
    }
    if (IsLink(Path)) {
        // Wine opens a Unix link's target: only the link may go, by name.
        if (FileToo)
            Report.Error = DeleteFileW(Wide(Path).c_str()) || RemoveDirectoryW(Wide(Path).c_str())
                               ? ERROR_SUCCESS
                               : GetLastError();
        return;
    }
    if (!IsDirectory(Info.dwFileAttributes)) {
        Report.Error = FileToo ? DeleteOpened(Calls, Top.Get(), Access, Refused) : ERROR_DIRECTORY;
        if (IsGone(Report.Error))
            Report.Error = 0;
        return;
    }
    NativeWalk Walk{Calls, Options, Report, PumpThrottle(Options.Pump)};
    EmptyOpenFolder(Walk, Top.Get(), Root);
    const DWORD Error = DeleteEmptiedFolder(Walk, Top.Get(), Access, Refused);
    Report.Error = IsGone(Error) ? 0 : Error;
}

std::string KnownFolder(int Id) {
    const std::string Path = ShellFolderPath(Id);
    return Path.empty() ? std::string() : ComparablePath(Path);
}

// The folder that holds every user's profile folder: the one above the
// user's own, unless that is a drive's root.
std::string ProfilesFolder() {
    const std::string Profile = KnownFolder(CSIDL_PROFILE);
    const std::size_t Slash = Profile.rfind('\\');
    return Slash == std::string::npos || Slash < 3 ? std::string() : Profile.substr(0, Slash);
}

// The folders no application owns: the Windows and system folders, the user
// profile and the shell folders of the user and of all users.
std::vector<std::string> SystemFolders(const std::string& Profiles) {
    static const int kFolderIds[] = {
        CSIDL_WINDOWS,
        CSIDL_SYSTEM,
        CSIDL_SYSTEMX86,
        CSIDL_PROFILE,
        CSIDL_PROGRAM_FILES,
        CSIDL_PROGRAM_FILESX86,
        CSIDL_PROGRAM_FILES_COMMON,
        CSIDL_PROGRAM_FILES_COMMONX86,
        CSIDL_DESKTOPDIRECTORY,
        CSIDL_COMMON_DESKTOPDIRECTORY,
        CSIDL_PERSONAL,
        CSIDL_COMMON_DOCUMENTS,
        CSIDL_MYMUSIC,
        CSIDL_MYPICTURES,
        CSIDL_MYVIDEO,
        CSIDL_FAVORITES,
        CSIDL_TEMPLATES,
        CSIDL_COMMON_TEMPLATES,
        CSIDL_STARTMENU,
        CSIDL_COMMON_STARTMENU,
        CSIDL_PROGRAMS,
        CSIDL_COMMON_PROGRAMS,
        CSIDL_STARTUP,
        CSIDL_COMMON_STARTUP,
        CSIDL_APPDATA,
        CSIDL_LOCAL_APPDATA,
        CSIDL_COMMON_APPDATA,
    };
    std::vector<std::string> Folders;
    for (int Id : kFolderIds)
        Folders.push_back(KnownFolder(Id));
    using FolderQuery = UINT(WINAPI*)(LPSTR, UINT);
    for (FolderQuery Query :
         {FolderQuery(GetWindowsDirectoryA), FolderQuery(GetSystemWindowsDirectoryA),
          FolderQuery(GetSystemDirectoryA)}) {
        char Path[MAX_PATH];
        const UINT Length = Query(Path, MAX_PATH);
        if (Length > 0 && Length < MAX_PATH)
            Folders.push_back(ComparablePath(Path));
    }
    Folders.push_back(Profiles);
    Folders.erase(std::remove(Folders.begin(), Folders.end(), std::string()), Folders.end());
    return Folders;
}

bool IsSlash(char C) {
    return C == '\\' || C == '/';
}

bool IsDriveLetter(char C) {
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

} // namespace

unsigned long DeleteEvenReadOnly(const std::string& Path) {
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

bool DeleteFiles(const std::string& Folder, const std::string& Mask, double OlderThan) {
    return DeleteFilesNoting(Folder, Mask, OlderThan, nullptr, {});
}

HomeFolderVerdict CheckHomeFolder(const std::string& Folder) {
    if (Folder.empty())
        return HomeFolderVerdict::Empty;
    const bool Unc = Folder.size() >= 2 && IsSlash(Folder[0]) && IsSlash(Folder[1]);
    if (Unc && Folder.size() >= 4 && (Folder[2] == '?' || Folder[2] == '.') && IsSlash(Folder[3]))
        return HomeFolderVerdict::DevicePath;
    const bool Drive =
        Folder.size() >= 3 && IsDriveLetter(Folder[0]) && Folder[1] == ':' && IsSlash(Folder[2]);
    if (!Unc && !Drive)
        return HomeFolderVerdict::Relative;
    // The file search takes these as wildcards, so a listing would reach
    // every folder they fit.
    if (Folder.find_first_of("*?<>\"") != std::string::npos)
        return HomeFolderVerdict::Wildcards;

    const std::string Path = ComparablePath(Folder);
    if (Path.empty())
        return HomeFolderVerdict::Unresolved;
    if (Drive && Path.size() <= 2)
        return HomeFolderVerdict::DriveRoot;
    if (Unc) {
        // "\\server\share" has three backslashes; anything shorter is a root.
        if (std::count(Path.begin(), Path.end(), '\\') <= 3)
            return HomeFolderVerdict::NetworkRoot;
    }
    // Every user's profile folder sits in the profiles folder.
    const std::string Profiles = ProfilesFolder();
    if (!Profiles.empty() && Path.substr(0, Path.rfind('\\')) == Profiles)
        return HomeFolderVerdict::SystemFolder;
    for (const std::string& System : SystemFolders(Profiles)) {
        if (System == Path)
            return HomeFolderVerdict::SystemFolder;
        if (System.size() > Path.size() && System.compare(0, Path.size(), Path) == 0 &&
            System[Path.size()] == '\\')
            return HomeFolderVerdict::HoldsSystemFolder;
    }
    return HomeFolderVerdict::Removable;
}

bool IsRemovableHomeFolder(const std::string& Folder) {
    return CheckHomeFolder(Folder) == HomeFolderVerdict::Removable;
}

std::string VerdictText(HomeFolderVerdict Verdict) {
    switch (Verdict) {
    case HomeFolderVerdict::Removable:
        return {};
    case HomeFolderVerdict::Empty:
        return "no folder was named";
    case HomeFolderVerdict::Relative:
        return "it is not a full path";
    case HomeFolderVerdict::Wildcards:
        return "it holds wildcard characters";
    case HomeFolderVerdict::DevicePath:
        return "it is a device path";
    case HomeFolderVerdict::Unresolved:
        return "its full path cannot be formed";
    case HomeFolderVerdict::DriveRoot:
        return "it is the root folder of a drive";
    case HomeFolderVerdict::NetworkRoot:
        return "it is the root of a network share";
    case HomeFolderVerdict::SystemFolder:
        return "it is a folder of Windows or of its users";
    case HomeFolderVerdict::HoldsSystemFolder:
        return "it holds folders of Windows or of its users";
    }
    return "it cannot be an application's folder";
}

bool RemoveTree(const std::string& Folder, RemovalReport& Report, const RemovalOptions& Options) {
    Report = RemovalReport();
    const HomeFolderVerdict Verdict = CheckHomeFolder(Folder);
    Report.Refusal = VerdictText(Verdict);
    if (Verdict != HomeFolderVerdict::Removable)
        return false;
    // Without its final backslash the file listing would search the parent
    // (C:\Apps\Tamsel*.*) and join the names found there to C:\Apps\Tamsel.
    std::string Root = Folder;
    std::replace(Root.begin(), Root.end(), '/', '\\');
    if (Root.back() != '\\')
        Root += '\\';
    const NativeCalls Calls = FindNativeCalls();
    if (Calls.Present())
        RemoveTreeOpened(Calls, Root, Options, Report, false);
    else
        RemoveTreeByPath(Root, true, Options, Report);
    return true;
}

bool RemoveEntry(const std::string& Path, RemovalReport& Report, const RemovalOptions& Options) {
    Report = RemovalReport();
    std::string Root = WithoutTrailingSlash(Path);
    std::replace(Root.begin(), Root.end(), '/', '\\');
    const NativeCalls Calls = FindNativeCalls();
    if (Calls.Present()) {
        RemoveTreeOpened(Calls, Root + "\\", Options, Report, true);
    } else {
        const DWORD Attributes = GetFileAttributesW(Wide(Root).c_str());
        if (Attributes != INVALID_FILE_ATTRIBUTES && !IsDirectory(Attributes))
            Report.Error = DeleteEvenReadOnly(Root);
        else if (Attributes != INVALID_FILE_ATTRIBUTES)
            RemoveTreeByPath(Root + "\\", true, Options, Report);
    }
    if (IsGone(Report.Error))
        Report.Error = 0;
    return Report.Error == 0 && GetFileAttributesW(Wide(Root).c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool RemoveTree(const std::string& Folder, std::string& Refusal) {
    RemovalReport Report;
    const bool Removable = RemoveTree(Folder, Report);
    Refusal = Report.Refusal;
    return Removable;
}

bool RemoveTree(const std::string& Folder) {
    RemovalReport Report;
    return RemoveTree(Folder, Report);
}

unsigned long RemoveFolderLink(const std::string& Link) {
    {
        const FileHandle Opened(CreateFileW(
            Wide(Link).c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION Info;
        if (!Opened || !GetFileInformationByHandle(Opened.Get(), &Info) ||
            (Info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            return ERROR_ACCESS_DENIED;
    }
    // Removes a junction or folder link itself, whatever its target holds.
    return RemoveDirectoryW(Wide(Link).c_str()) ? ERROR_SUCCESS : GetLastError();
}
