#include "updater/Uninstall.h"

#include "base/FileSystem.h"
#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "dialogs/MessageShortcuts.h"
#include "files/TreeRemoval.h"
#include "framework/SystemInfo.h"
#include "text/StringHelpers.h"

#include <windows.h>

#include <shlwapi.h>

#include <vector>

namespace {

// What could not be removed, one sentence each, and whether the system
// refused for want of rights.
struct Leftovers {
    std::vector<std::string> Sentences;
    bool AccessDenied = false;

    void Add(const std::string& What, unsigned long Error) {
        Sentences.push_back(What + ": " + SystemErrorText(Error));
        AccessDenied = AccessDenied || Error == ERROR_ACCESS_DENIED;
    }
};

bool IsMissing(unsigned long Error) {
    return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND;
}

void RemoveShortcut(const std::string& Link, Leftovers& Left) {
    if (!DeleteFileA(Link.c_str())) {
        const DWORD error = GetLastError();
        // A shortcut the user deleted already is not left over.
        if (!IsMissing(error))
            Left.Add("The shortcut " + Link + " could not be removed", error);
    }
}

void RemoveShortcuts(const std::string& UninstallKey, Leftovers& Left) {
    std::string nickName;
    const long read = QueryRegistryText(HKEY_LOCAL_MACHINE, UninstallKey, "NickName", nickName);
    if (read == ERROR_DATATYPE_MISMATCH) {
        Left.Sentences.push_back("The shortcuts could not be looked for: their name, the value "
                                 "\"NickName\" of the entry in the list of installed programs, "
                                 "is not text.");
        return;
    }
    if (read != ERROR_SUCCESS && !IsMissing(read)) {
        Left.Add("The shortcuts could not be looked for, as their name could not be read from "
                 "the entry in the list of installed programs",
                 read);
        return;
    }
    if (IsBlank(nickName))
        return;
    try {
        RemoveShortcut(CommonProgramsFolder() + "Tamsel Programs\\" + nickName + ".lnk", Left);
        RemoveShortcut(SystemDrive() + "\\Tamsel\\WIN\\" + nickName + ".lnk", Left);
        RemoveShortcut(CommonDesktopFolder() + nickName + ".lnk", Left);
    } catch (const RegistryError& error) {
        // The system's own shell-folder values are broken.
        Left.Sentences.push_back(
            "The shortcuts could not be looked for: " + std::string(error.what()) + ".");
    }
}

// The key with all its subkeys; XP has no RegDeleteTree.
void RemoveRegistration(const std::string& UninstallKey, Leftovers& Left) {
    const DWORD error = SHDeleteKeyA(HKEY_LOCAL_MACHINE, UninstallKey.c_str());
    if (error != ERROR_SUCCESS && !IsMissing(error))
        Left.Add("The entry in the list of installed programs could not be removed", error);
}

bool SamePath(const std::string& A, const std::string& B) {
    return lstrcmpiA(A.c_str(), B.c_str()) == 0;
}

// True when all that is left of Folder is File and the folders that hold it.
bool OnlyLeftIs(const std::string& Folder, const std::string& File) {
    WIN32_FIND_DATAA found;
    const FindHandle search(FindFirstFileA((Folder + "*").c_str(), &found));
    if (!search)
        return true;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = Folder + name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            if (!SamePath(path, File))
                return false;
        } else if (File.size() <= path.size() ||
                   !SamePath(File.substr(0, path.size() + 1), path + "\\") ||
                   !OnlyLeftIs(path + "\\", File)) {
            return false;
        }
    } while (FindNextFileA(search.Get(), &found));
    return true;
}

// The updater's own file cannot go while it runs from the home folder. It
// and the folders holding it are handed to Windows to delete when it next
// starts, the file first. False, with the error, when Windows refuses.
bool RemoveAtRestart(const std::string& HomeDir, const std::string& Self, unsigned long& Error) {
    std::vector<std::string> paths{Self};
    for (std::string folder = Self.substr(0, Self.find_last_of('\\'));
         folder.size() + 1 >= HomeDir.size(); folder = folder.substr(0, folder.find_last_of('\\')))
        paths.push_back(folder);
    for (const std::string& path : paths) {
        if (!MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
            Error = GetLastError();
            return false;
        }
    }
    return true;
}

std::string RunningProgram() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

std::string ClosingMessage(const std::string& Title, const Leftovers& Left) {
    std::string message =
        Capitalize(Title, false) + " was not removed from your computer completely.";
    for (const std::string& sentence : Left.Sentences)
        message += "\r\r" + sentence;
    if (Left.AccessDenied)
        message += "\r\rThe uninstall needs to be run as an administrator.";
    return message;
}

} // namespace

std::string UninstallConfirmation(const std::string& Title) {
    return "This will UN-INSTALL " + Title +
           " and ALL of the data entities associtated with it.\r\rAre you sure you want to "
           "UN-INSTALL " +
           Title + "?";
}

void RunUninstall(const std::string& HomeDir, const std::string& Title) {
    if (!ConfirmStop(UninstallConfirmation(Title)))
        return;

    // A folder that may not be removed is no application's own: nothing
    // else goes either, so the entry in the list of installed programs
    // stays for the user to try again.
    RemovalReport folder;
    if (!RemoveTree(HomeDir, folder)) {
        ShowError(Capitalize(Title, false) + " was not removed from your computer: its folder " +
                  HomeDir + " cannot be removed, as " + folder.Refusal + ".");
        return;
    }

    // Each removal is tried whatever became of the others; the user hears of
    // every one that failed.
    Leftovers left;
    std::string afterRestart;
    const std::string self = RunningProgram();
    unsigned long selfError = 0;
    const std::string home = !HomeDir.empty() && HomeDir.back() == '\\' ? HomeDir : HomeDir + "\\";
    const bool selfInside =
        self.size() > home.size() && SamePath(self.substr(0, home.size()), home);
    if (PathExists(home) && selfInside && OnlyLeftIs(home, self)) {
        if (RemoveAtRestart(home, self, selfError))
            afterRestart = " The updater " + self + " goes when Windows next starts.";
        else
            left.Add("The folder " + HomeDir + " could not be removed completely; " + self +
                         " stays, as it is the updater that is running now, and could not be "
                         "handed to Windows to delete when it next starts",
                     selfError);
    } else if (PathExists(HomeDir)) {
        const std::string what = "The folder " + HomeDir + " could not be removed";
        if (!folder.FirstLeft.empty())
            left.Add(what + " completely; " + folder.FirstLeft + " stays", folder.Error);
        else if (folder.Error != 0)
            left.Add(what, folder.Error);
        else
            left.Sentences.push_back(what + ".");
    }
    // A blank name would make the key the list of all installed programs.
    const std::string productKeyName = StripLeadingThe(Title);
    if (!IsBlank(productKeyName)) {
        const std::string uninstallKey = kUninstallRoot + productKeyName;
        RemoveShortcuts(uninstallKey, left);
        RemoveRegistration(uninstallKey, left);
    }

    if (left.Sentences.empty())
        ShowInformation(Capitalize(Title, false) + " has been removed from your computer." +
                            afterRestart,
                        true, -1, -1);
    else
        ShowError(ClosingMessage(Title, left));
}
