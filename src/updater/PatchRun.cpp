#include "updater/PatchRun.h"

#include "base/FileSystem.h"
#include "dialogs/MessageShortcuts.h"
#include "files/DirectoryList.h"
#include "files/FileMask.h"
#include "files/FileStamp.h"
#include "launch/CommandPrefix.h"
#include "launch/ProgramLauncher.h"
#include "text/LocaleDate.h"
#include "text/StringHelpers.h"
#include "updater/HandOver.h"
#include "updater/PatchSignature.h"
#include "updater/RunQueries.h"

#include <windows.h>

#include <memory>

namespace {

std::string NameWithoutFolder(const std::string& Path) {
    return Path.substr(Path.find_last_of("\\:") + 1);
}

std::string Outcome(int ExitCode) {
    return ExitCode == 0 ? "Done." : "Failed.";
}

// Runs one patch and logs its code; false when it could not even start.
// Visible shows its window and keeps its console open after it.
bool RunPatch(const std::string& FileName, const std::string& PatchDir, const std::string& HomeDir,
              bool Visible, int& ExitCode, StatusLog& Log) {
    ProgramRequest patch;
    patch.FileName = FileName;
    patch.Params = HomeDir + " -MV";
    patch.Folder = PatchDir;
    patch.Wait = true;
    patch.ShowNormal = Visible;
    patch.KeepOpen = Visible;
    const ProgramResult run = RunProgram(patch);
    ExitCode = run.ExitCode;
    if (!run.Started) {
        Log.WriteStatus("Failed.", true);
        return false;
    }
    Log.WriteStatus("(code " + IntToText(ExitCode, false) + ")...", false);
    Log.WriteStatus(Outcome(ExitCode), true);
    return true;
}

} // namespace

void RunPatches(const std::string& PatchDir, const std::string& HomeDir, StatusLog& Log) {
    Log.WriteStatus("Reading patch list...", false);
    DirectoryChain patches(ListDirectory(PatchDir, ldByDate, true, true, 0));
    Log.WriteStatus("Done.", true);

    // With the maker's key in the home folder, only patches it signed run.
    std::unique_ptr<TPatchKey> key;
    if (FileExists(HomeDir + kPatchKeyFile))
        key = std::make_unique<TPatchKey>(HomeDir + kPatchKeyFile);

    bool otherFiles = false;
    for (DirectoryRec* entry = patches.get(); entry; entry = entry->Next) {
        const std::string fileName = NameWithoutFolder(entry->Name);
        if (!NameFitsMask(fileName, kPatchMask)) {
            // A signature goes with its patch; it keeps no folder.
            if (!key || !IsPatchSignatureName(fileName, kPatchMask))
                otherFiles = true;
            continue;
        }
        const std::string shown = StripShortExtension(fileName);
        // Held until the patch has ended: the file that runs is the one
        // whose signature was checked.
        FileHandle checked;
        if (key) {
            Log.WriteStatus("Checking patch " + shown + "...", false);
            const TPatchCheck check = CheckPatch(*key, entry->Name, checked);
            if (!check.Trusted) {
                Log.WriteStatus("Failed.", true);
                ShowError("The patch " + entry->Name + " was not run: " + check.Reason + ".");
                // It and its signature stay, as evidence and for a later
                // update that brings a good copy; later patches wait for it.
                otherFiles = true;
                break;
            }
            Log.WriteStatus("Done.", true);
        }
        Log.WriteStatus("Executing patch " + shown + "...", false);
        const bool alt = KeyIsDown(VK_MENU);
        int exitCode = 0;
        if (!RunPatch(fileName, PatchDir, HomeDir, alt, exitCode, Log)) {
            // It never ran: it stays for a later update, and the later
            // patches must not run without it.
            otherFiles = true;
            break;
        }
        if (exitCode != 0) {
            const std::string question =
                "The patch to version " + DateToText(LastWriteDay(entry->Name), false) +
                " failed with error code " + IntToText(exitCode, false) + ".";
            if (AskChoice(question, "*Cancel,Show Me", -1, -1) == 2) {
                Log.WriteStatus("Re-Executing patch " + shown + "...", false);
                // It ran once already: a re-run that cannot start counts as
                // one more failure.
                if (!RunPatch(fileName, PatchDir, HomeDir, true, exitCode, Log))
                    exitCode = exitCode == 0 ? 1 : exitCode;
            }
        }
        checked = FileHandle();
        DeleteFileA(entry->Name.c_str());
        if (key)
            DeleteFileA((entry->Name + kSignatureExtension).c_str());
        if (exitCode != 0)
            break;
    }

    Log.WriteStatus("Cleaning up...", false);
    patches.reset();
    if (!otherFiles)
        RemoveDirectoryA(PatchDir.c_str());
    Log.WriteStatus("Done.", true);

    if (FileExists(HomeDir + "Convert.exe")) {
        Log.WriteStatus("Running conversion program...", false);
        ProgramRequest conversion;
        conversion.FileName = "Convert.exe";
        conversion.Params = "/Q";
        conversion.Folder = HomeDir;
        conversion.Wait = true;
        RunProgram(conversion);
        Log.WriteStatus("Done.", true);
    }
}
