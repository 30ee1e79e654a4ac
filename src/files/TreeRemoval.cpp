#include "files/TreeRemoval.h"

#include "base/KernelHandles.h"
#include "files/DirectoryList.h"
#include "text/DateText.h"

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::uint32_t kAllFiles =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// The system's error code of the second try, read at once; 0 on success.
DWORD DeleteWithRetry(const std::string& Path) {
    if (DeleteFileA(Path.c_str()))
        return ERROR_SUCCESS;
    SetFileAttributesA(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileA(Path.c_str()) ? ERROR_SUCCESS : GetLastError();
}

bool IsGone(DWORD Error) {
    return Error == ERROR_SUCCESS || Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND;
}

// Keeps the first thing that resisted: what stayed after it follows from it.
void NoteLeft(RemovalReport* Report, const std::string& Path, DWORD Error) {
    if (Report && !IsGone(Error) && Report->FirstLeft.empty()) {
        Report->FirstLeft = Path;
        Report->Error = Error;
    }
}

bool DeleteFilesNoting(const std::string& Folder, const std::string& Mask, double OlderThan,
                       RemovalReport* Report) {
    const DirectoryChain Files(
        ListDirectory(Folder + Mask, OlderThan == 0 ? 0 : ldByDate, false, true, kAllFiles));
    for (const DirectoryRec* Entry = Files.get(); Entry != nullptr; Entry = Entry->Next) {
        if (OlderThan != 0 && !(DosDateTimeToDateTime(Entry->Time) < OlderThan))
            break;
        const DWORD Error = DeleteWithRetry(Folder + Entry->Name);
        if (!IsGone(Error)) {
            NoteLeft(Report, Folder + Entry->Name, Error);
            return false;
        }
    }
    return true;
}

std::string WithoutTrailingSlash(std::string Path) {
    while (Path.size() > 1 && Path.back() == '\\')
        Path.pop_back();
    return Path;
}

bool IsLink(const std::string& Folder) {
    const DWORD Attributes = GetFileAttributesA(WithoutTrailingSlash(Folder).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES &&
           (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Removes a link to a folder, never the folder it points to. The link must
// open as itself and show itself as a link first: a system that opens the
// target instead (Wine does) would remove an empty target, so there the
// link stays.
void RemoveLink(const std::string& Folder) {
    const std::string Link = WithoutTrailingSlash(Folder);
    {
        const FileHandle Opened(CreateFileA(
            Link.c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION Info;
        if (!Opened || !GetFileInformationByHandle(Opened.Get(), &Info) ||
            (Info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            return;
    }
    // Removes a junction or folder link itself, whatever its target holds.
    RemoveDirectoryA(Link.c_str());
}

void RemoveTreeBelow(const std::string& Folder, RemovalReport& Report) {
    // What a link points to belongs to someone else: at most the link goes.
    if (IsLink(Folder)) {
        RemoveLink(Folder);
        return;
    }
    const DirectoryChain Folders(ListDirectory(Folder, ldDirsOnly, true, true, 0));
    for (const DirectoryRec* Entry = Folders.get(); Entry != nullptr; Entry = Entry->Next)
        RemoveTreeBelow(Entry->Name + "\\", Report);
    DeleteFilesNoting(Folder, "*.*", 0, &Report);
    if (!RemoveDirectoryA(Folder.c_str()))
        NoteLeft(&Report, Folder, GetLastError());
}

// Path in a form that compares equal for every spelling of one folder:
// full, long, upper-case, backslashes only, no trailing backslash, and no
// trailing dots or blanks in its parts, which the system ignores. Empty when
// the system cannot make it a full path.
std::string ComparableForm(const std::string& Path) {
    std::string Comparable = Path;
    std::replace(Comparable.begin(), Comparable.end(), '/', '\\');
    char Full[MAX_PATH];
    DWORD Length = GetFullPathNameA(Comparable.c_str(), MAX_PATH, Full, nullptr);
    if (Length == 0 || Length >= MAX_PATH)
        return {};
    Comparable.assign(Full, Length);
    char Longer[MAX_PATH];
    Length = GetLongPathNameA(Comparable.c_str(), Longer, MAX_PATH);
    if (Length > 0 && Length < MAX_PATH)
        Comparable.assign(Longer, Length);

    std::string Result;
    std::size_t Start = 0;
    while (Start <= Comparable.size()) {
        std::size_t End = Comparable.find('\\', Start);
        if (End == std::string::npos)
            End = Comparable.size();
        std::string Part = Comparable.substr(Start, End - Start);
        Part.erase(Part.find_last_not_of(". ") + 1);
        if (!Result.empty() || Start > 0)
            Result += '\\';
        Result += Part;
        Start = End + 1;
    }
    while (Result.size() > 1 && Result.back() == '\\')
        Result.pop_back();
    if (!Result.empty())
        CharUpperBuffA(&Result[0], static_cast<DWORD>(Result.size()));
    return Result;
}

std::string KnownFolder(int Id) {
    char Path[MAX_PATH];
    return SHGetFolderPathA(nullptr, Id, nullptr, SHGFP_TYPE_CURRENT, Path) == S_OK && Path[0]
               ? ComparableForm(Path)
               : std::string();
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
    static const int FolderIds[] = {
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
    for (int Id : FolderIds)
        Folders.push_back(KnownFolder(Id));
    using FolderQuery = UINT(WINAPI*)(LPSTR, UINT);
    for (FolderQuery Query :
         {FolderQuery(GetWindowsDirectoryA), FolderQuery(GetSystemWindowsDirectoryA),
          FolderQuery(GetSystemDirectoryA)}) {
        char Path[MAX_PATH];
        const UINT Length = Query(Path, MAX_PATH);
        if (Length > 0 && Length < MAX_PATH)
            Folders.push_back(ComparableForm(Path));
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

bool DeleteFiles(const std::string& Folder, const std::string& Mask, double OlderThan) {
    return DeleteFilesNoting(Folder, Mask, OlderThan, nullptr);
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

    const std::string Path = ComparableForm(Folder);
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

bool RemoveTree(const std::string& Folder, RemovalReport& Report) {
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
    RemoveTreeBelow(Root, Report);
    // The folder itself is the caller's to name.
    if (Report.FirstLeft == Root)
        Report.FirstLeft.clear();
    return true;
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
