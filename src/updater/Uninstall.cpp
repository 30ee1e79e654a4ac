#include "updater/Uninstall.h"

#include "base/FileSystem.h"
#include "base/KernelHandles.h"
#include "base/SystemError.h"
#include "base/WideText.h"
#include "files/TreeRemoval.h"
#include "forms/Screen.h"
#include "framework/SystemInfo.h"
#include "text/StringHelpers.h"
#include "tovrin/StartTovrin.h"
#include "wayback/SavedState.h"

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
    if (!DeleteFileW(Wide(Link).c_str())) {
        const DWORD Error = GetLastError();
        // A shortcut the user deleted already is not left over.
        if (!IsMissing(Error))
            Left.Add("The shortcut " + Link + " could not be removed", Error);
    }
}

void RemoveShortcuts(const std::string& UninstallKey, Leftovers& Left) {
    std::string NickName;
    const long Read = QueryRegistryText(HKEY_LOCAL_MACHINE, UninstallKey, "NickName", NickName);
    if (Read == ERROR_DATATYPE_MISMATCH) {
        Left.Sentences.push_back("The shortcuts could not be looked for: their name, the value "
                                 "\"NickName\" of the entry in the list of installed programs, "
                                 "is not text.");
        return;
    }
    if (Read != ERROR_SUCCESS && !IsMissing(Read)) {
        Left.Add("The shortcuts could not be looked for, as their name could not be read from "
                 "the entry in the list of installed programs",
                 Read);
        return;
    }
    if (IsBlank(NickName))
        return;
    try {
        RemoveShortcut(CommonProgramsFolder() + "Tamsel Programs\\" + NickName + ".lnk", Left);
        RemoveShortcut(SystemDrive() + "\\Tamsel\\WIN\\" + NickName + ".lnk", Left);
        RemoveShortcut(CommonDesktopFolder() + NickName + ".lnk", Left);
    } catch (const RegistryError& Error) {
        // The system's own shell-folder values are broken.
        Left.Sentences.push_back(
            "The shortcuts could not be looked for: " + std::string(Error.what()) + ".");
    }
}

// The key with all its subkeys; XP has no RegDeleteTree.
void RemoveRegistration(const std::string& UninstallKey, Leftovers& Left) {
    const DWORD Error = SHDeleteKeyW(HKEY_LOCAL_MACHINE, Wide(UninstallKey).c_str());
    if (Error != ERROR_SUCCESS && !IsMissing(Error))
        Left.Add("The entry in the list of installed programs could not be removed", Error);
}

bool SamePath(const std::string& A, const std::string& B) {
    return lstrcmpiW(Wide(A).c_str(), Wide(B).c_str()) == 0;
}

// True when all that is left of Folder is File and the folders that hold it.
bool OnlyLeftIs(const std::string& Folder, const std::string& File) {
    WIN32_FIND_DATAW Found;
    const FindHandle Search(FindFirstFileW(Wide(Folder + "*").c_str(), &Found));
    if (!Search)
        return true;
    do {
        const std::string Name = Utf8(Found.cFileName);
        if (Name == "." || Name == "..")
            continue;
        const std::string Path = Folder + Name;
        if ((Found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            if (!SamePath(Path, File))
                return false;
        } else if (File.size() <= Path.size() ||
                   !SamePath(File.substr(0, Path.size() + 1), Path + "\\") ||
                   !OnlyLeftIs(Path + "\\", File)) {
            return false;
        }
    } while (FindNextFileW(Search.Get(), &Found));
    return true;
}

// The updater's own file cannot go while it runs from the home folder. It
// and the folders holding it are handed to Windows to delete when it next
// starts, the file first. False, with the error, when Windows refuses.
bool RemoveAtRestart(const std::string& HomeDir, const std::string& Self, unsigned long& Error) {
    std::vector<std::string> Paths{Self};
    for (std::string Folder = Self.substr(0, Self.find_last_of('\\'));
         Folder.size() + 1 >= HomeDir.size(); Folder = Folder.substr(0, Folder.find_last_of('\\')))
        Paths.push_back(Folder);
    for (const std::string& Path : Paths) {
        if (!MoveFileExW(Wide(Path).c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) {
            Error = GetLastError();
            return false;
        }
    }
    return true;
}

// The files and folders of the home folder that stayed, one line each with
// the system's reason, the updater's own file apart: it stays because it
// is running, and it is named on its own.
void AddFolderLeftovers(const std::string& HomeDir, const RemovalReport& Folder,
                        const std::string& Self, Leftovers& Left) {
    // Enough to see what is wrong; a list of hundreds would not fit on screen.
    const std::size_t Named = 10;
    std::vector<RemovalLeftover> Others;
    bool SelfStays = false;
    for (const RemovalLeftover& Item : Folder.Left) {
        if (!Self.empty() && SamePath(Item.Path, Self))
            SelfStays = true;
        else
            Others.push_back(Item);
    }
    const std::string What = "The folder " + HomeDir + " could not be removed";
    if (!Others.empty()) {
        std::string Sentence = What + " completely; ";
        for (std::size_t I = 0; I < Others.size() && I < Named; ++I) {
            Sentence += (I == 0 ? "" : "\r") + Others[I].Path +
                        " stays: " + SystemErrorText(Others[I].Error);
            Left.AccessDenied = Left.AccessDenied || Others[I].Error == ERROR_ACCESS_DENIED;
        }
        if (Others.size() > Named) {
            const int More = static_cast<int>(Others.size() - Named);
            Sentence +=
                "\r" + IntToText(More, false) +
                (More == 1 ? " more file or folder stays." : " more files or folders stay.");
        }
        Left.Sentences.push_back(Sentence);
    } else if (Folder.Error != 0) {
        Left.Add(What, Folder.Error);
    } else {
        Left.Sentences.push_back(What + ".");
    }
    if (SelfStays)
        Left.Sentences.push_back(Self +
                                 " stays as well, as it is the updater that is running now.");
}

std::string ClosingMessage(const std::string& Title, const Leftovers& Left) {
    std::string Message =
        Capitalize(Title, false) + " was not removed from your computer completely.";
    for (const std::string& Sentence : Left.Sentences)
        Message += "\r\r" + Sentence;
    if (Left.AccessDenied)
        Message += "\r\rThe uninstall needs to be run as an administrator.";
    return Message;
}

} // namespace

std::string UninstallConfirmation(const std::string& Title) {
    return "This will UN-INSTALL " + Title +
           " and ALL of the data entities associtated with it.\r\rAre you sure you want to "
           "UN-INSTALL " +
           Title + "?";
}

int RunUninstall(const std::string& HomeDir, const std::string& Title, RunQuestions& Questions,
                 const RunPump& Pump) {
    if (!Questions.ConfirmStop(UninstallConfirmation(Title)))
        return tovrin::exitCancelled;

    // A folder that may not be removed is no application's own: nothing
    // else goes either, so the entry in the list of installed programs
    // stays for the user to try again.
    RemovalReport Folder;
    RemovalOptions Removal;
    Removal.Pump = Pump;
    bool Removable = false;
    {
        // The hourglass while the files go: a large folder takes a while.
        const CursorScope HourGlass(crHourGlass);
        Removable = RemoveTree(HomeDir, Folder, Removal);
    }
    if (!Removable) {
        Questions.ShowError(Capitalize(Title, false) +
                            " was not removed from your computer: its folder " + HomeDir +
                            " cannot be removed, as " + Folder.Refusal + ".");
        return tovrin::exitUninstallIncomplete;
    }

    Leftovers Left;
    std::string AfterRestart;
    const std::string Self = RunningProgramPath();
    unsigned long SelfError = 0;
    const std::string Home = !HomeDir.empty() && HomeDir.back() == '\\' ? HomeDir : HomeDir + "\\";
    const bool SelfInside =
        Self.size() > Home.size() && SamePath(Self.substr(0, Home.size()), Home);
    // The folder counts as gone when all that stays of it is the updater
    // itself, handed to Windows to delete when it next starts.
    bool FolderGone = true;
    if (PathExists(Home) && SelfInside && OnlyLeftIs(Home, Self)) {
        if (RemoveAtRestart(Home, Self, SelfError)) {
            AfterRestart = " The updater " + Self + " goes when Windows next starts.";
        } else {
            FolderGone = false;
            Left.Add("The folder " + HomeDir + " could not be removed completely; " + Self +
                         " stays, as it is the updater that is running now, and could not be "
                         "handed to Windows to delete when it next starts",
                     SelfError);
        }
    } else if (PathExists(HomeDir)) {
        FolderGone = false;
        AddFolderLeftovers(HomeDir, Folder, SelfInside ? Self : std::string(), Left);
    }
    // The way back of its last update goes with it: left behind, it would
    // be taken for the way back of the next installation in this folder.
    std::vector<std::string> SavedLeft;
    DiscardAllSavedStates(HomeDir, SavedLeft, Removal.Pump);
    if (!SavedLeft.empty()) {
        std::string Sentence = "The state saved before its last update could not be removed "
                               "completely:";
        for (const std::string& Item : SavedLeft)
            Sentence += "\r" + Item;
        Left.Sentences.push_back(Sentence);
    }
    // A blank name would make the key the list of all installed programs.
    const std::string ProductKeyName = StripLeadingThe(Title);
    if (!IsBlank(ProductKeyName)) {
        // With part of the application still there, its entry and shortcuts
        // stay, so that the user can run the uninstall again. Otherwise each
        // removal is tried whatever became of the others; the user hears of
        // every one that failed.
        if (!FolderGone) {
            Left.Sentences.push_back("Its shortcuts and its entry in the list of installed "
                                     "programs are kept, so that the uninstall can be run again.");
        } else {
            const std::string UninstallKey = kUninstallRoot + ProductKeyName;
            RemoveShortcuts(UninstallKey, Left);
            RemoveRegistration(UninstallKey, Left);
        }
    }

    if (!Left.Sentences.empty()) {
        Questions.ShowError(ClosingMessage(Title, Left));
        return tovrin::exitUninstallIncomplete;
    }
    Questions.ShowInformation(Capitalize(Title, false) + " has been removed from your computer." +
                              AfterRestart);
    return tovrin::exitDone;
}
