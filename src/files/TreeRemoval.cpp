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
    const DirectoryChain files(
        ListDirectory(Folder + Mask, OlderThan == 0 ? 0 : ldByDate, false, true, kAllFiles));
    for (const DirectoryRec* entry = files.get(); entry != nullptr; entry = entry->Next) {
        if (OlderThan != 0 && !(DosDateTimeToDateTime(entry->Time) < OlderThan))
            break;
        const DWORD error = DeleteWithRetry(Folder + entry->Name);
        if (!IsGone(error)) {
            NoteLeft(Report, Folder + entry->Name, error);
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
    const DWORD attributes = GetFileAttributesA(WithoutTrailingSlash(Folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Removes a link to a folder, never the folder it points to. The link must
// open as itself and show itself as a link first: a system that opens the
// target instead (Wine does) would remove an empty target, so there the
// link stays.
void RemoveLink(const std::string& Folder) {
    const std::string link = WithoutTrailingSlash(Folder);
    {
        const FileHandle opened(CreateFileA(
            link.c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION info;
        if (!opened || !GetFileInformationByHandle(opened.Get(), &info) ||
            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            return;
    }
    // Removes a junction or folder link itself, whatever its target holds.
    RemoveDirectoryA(link.c_str());
}

void RemoveTreeBelow(const std::string& Folder, RemovalReport& Report) {
    // What a link points to belongs to someone else: at most the link goes.
    if (IsLink(Folder)) {
        RemoveLink(Folder);
        return;
    }
    const DirectoryChain folders(ListDirectory(Folder, ldDirsOnly, true, true, 0));
    for (const DirectoryRec* entry = folders.get(); entry != nullptr; entry = entry->Next)
        RemoveTreeBelow(entry->Name + "\\", Report);
    DeleteFilesNoting(Folder, "*.*", 0, &Report);
    if (!RemoveDirectoryA(Folder.c_str()))
        NoteLeft(&Report, Folder, GetLastError());
}

// Path in a form that compares equal for every spelling of one folder:
// full, long, upper-case, backslashes only, no trailing backslash, and no
// trailing dots or blanks in its parts, which the system ignores. Empty when
// the system cannot make it a full path.
std::string ComparableForm(const std::string& Path) {
    std::string path = Path;
    std::replace(path.begin(), path.end(), '/', '\\');
    char full[MAX_PATH];
    DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return {};
    path.assign(full, length);
    char longer[MAX_PATH];
    length = GetLongPathNameA(path.c_str(), longer, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        path.assign(longer, length);

    std::string result;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        part.erase(part.find_last_not_of(". ") + 1);
        if (!result.empty() || start > 0)
            result += '\\';
        result += part;
        start = end + 1;
    }
    while (result.size() > 1 && result.back() == '\\')
        result.pop_back();
    if (!result.empty())
        CharUpperBuffA(&result[0], static_cast<DWORD>(result.size()));
    return result;
}

std::string KnownFolder(int Id) {
    char path[MAX_PATH];
    return SHGetFolderPathA(nullptr, Id, nullptr, SHGFP_TYPE_CURRENT, path) == S_OK && path[0]
               ? ComparableForm(path)
               : std::string();
}

// The folder that holds every user's profile folder: the one above the
// user's own, unless that is a drive's root.
std::string ProfilesFolder() {
    const std::string profile = KnownFolder(CSIDL_PROFILE);
    const std::size_t slash = profile.rfind('\\');
    return slash == std::string::npos || slash < 3 ? std::string() : profile.substr(0, slash);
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
    std::vector<std::string> folders;
    for (int id : kFolderIds)
        folders.push_back(KnownFolder(id));
    using FolderQuery = UINT(WINAPI*)(LPSTR, UINT);
    for (FolderQuery query :
         {FolderQuery(GetWindowsDirectoryA), FolderQuery(GetSystemWindowsDirectoryA),
          FolderQuery(GetSystemDirectoryA)}) {
        char path[MAX_PATH];
        const UINT length = query(path, MAX_PATH);
        if (length > 0 && length < MAX_PATH)
            folders.push_back(ComparableForm(path));
    }
    folders.push_back(Profiles);
    folders.erase(std::remove(folders.begin(), folders.end(), std::string()), folders.end());
    return folders;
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
    const bool unc = Folder.size() >= 2 && IsSlash(Folder[0]) && IsSlash(Folder[1]);
    if (unc && Folder.size() >= 4 && (Folder[2] == '?' || Folder[2] == '.') && IsSlash(Folder[3]))
        return HomeFolderVerdict::DevicePath;
    const bool drive =
        Folder.size() >= 3 && IsDriveLetter(Folder[0]) && Folder[1] == ':' && IsSlash(Folder[2]);
    if (!unc && !drive)
        return HomeFolderVerdict::Relative;
    // The file search takes these as wildcards, so a listing would reach
    // every folder they fit.
    if (Folder.find_first_of("*?<>\"") != std::string::npos)
        return HomeFolderVerdict::Wildcards;

    const std::string path = ComparableForm(Folder);
    if (path.empty())
        return HomeFolderVerdict::Unresolved;
    if (drive && path.size() <= 2)
        return HomeFolderVerdict::DriveRoot;
    if (unc) {
        // "\\server\share" has three backslashes; anything shorter is a root.
        if (std::count(path.begin(), path.end(), '\\') <= 3)
            return HomeFolderVerdict::NetworkRoot;
    }
    // Every user's profile folder sits in the profiles folder.
    const std::string profiles = ProfilesFolder();
    if (!profiles.empty() && path.substr(0, path.rfind('\\')) == profiles)
        return HomeFolderVerdict::SystemFolder;
    for (const std::string& system : SystemFolders(profiles)) {
        if (system == path)
            return HomeFolderVerdict::SystemFolder;
        if (system.size() > path.size() && system.compare(0, path.size(), path) == 0 &&
            system[path.size()] == '\\')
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
    const HomeFolderVerdict verdict = CheckHomeFolder(Folder);
    Report.Refusal = VerdictText(verdict);
    if (verdict != HomeFolderVerdict::Removable)
        return false;
    // Without its final backslash the file listing would search the parent
    // (C:\Apps\Tamsel*.*) and join the names found there to C:\Apps\Tamsel.
    std::string folder = Folder;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    if (folder.back() != '\\')
        folder += '\\';
    RemoveTreeBelow(folder, Report);
    // The folder itself is the caller's to name.
    if (Report.FirstLeft == folder)
        Report.FirstLeft.clear();
    return true;
}

bool RemoveTree(const std::string& Folder, std::string& Refusal) {
    RemovalReport report;
    const bool removable = RemoveTree(Folder, report);
    Refusal = report.Refusal;
    return removable;
}

bool RemoveTree(const std::string& Folder) {
    RemovalReport report;
    return RemoveTree(Folder, report);
}
