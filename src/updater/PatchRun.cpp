#include "updater/PatchRun.h"

#include "base/FileSystem.h"
#include "base/SystemError.h"
#include "base/WideText.h"
#include "files/DirectoryList.h"
#include "files/FileMask.h"
#include "files/FileStamp.h"
#include "forms/Screen.h"
#include "launch/CommandPrefix.h"
#include "launch/ProgramLauncher.h"
#include "text/LocaleDate.h"
#include "text/StringHelpers.h"
#include "updater/AppliedPatches.h"
#include "updater/HandOver.h"
#include "updater/PatchSignature.h"
#include "updater/RunQueries.h"

#include <windows.h>

namespace {

// The question after a failed patch: its buttons, with "Undo Update" where
// the state before the run was kept, and its answers by name, counted as
// AskFor counts them.
constexpr char kFailedPatchButtons[] = "*Cancel,Show Me";
constexpr char kFailedPatchButtonsWithUndo[] = "*Cancel,Show Me,Undo Update";
enum class FailedPatchAnswer { Closed, Cancel, ShowMe, UndoUpdate };

std::string NameWithoutFolder(const std::string& Path) {
    return Path.substr(Path.find_last_of("\\:") + 1);
}

std::string Outcome(int ExitCode) {
    return ExitCode == 0 ? "Done." : "Failed.";
}

// How a patch's start went.
enum class PatchStart {
    Ran,               // it ran to its end; its code was logged
    Failed,            // it could not be started (the user has been told why)
    NotTheCheckedFile, // the system started another file than the one checked
};

// How a patch's window shows.
enum class PatchWindow {
    Minimised, // out of the way, without the focus
    Shown,     // shown, its console kept open after it for the user to read
};

// How a patch's run went.
struct PatchRunEnd {
    PatchStart Start = PatchStart::Failed;
    int ExitCode = 0; // its code when it ran
};

// Why a file that started as another than the one checked was not run.
constexpr char kNotTheCheckedFile[] =
    "the program that started was not the file whose signature was checked";

// The held file's handle, or null when nothing was checked.
HANDLE HeldOrNull(const FileHandle& Held) {
    return Held ? Held.Get() : nullptr;
}

// Runs one patch and logs its code; the user is told why it could not be
// started. Checked is the patch as it was checked, or null.
PatchRunEnd RunPatch(const std::string& FileName, const std::string& PatchDir,
                     const std::string& HomeDir, PatchWindow Window, HANDLE Checked, StatusLog& Log,
                     RunQuestions& Questions, const RunPump& Pump) {
    ProgramRequest Patch;
    Patch.FileName = FileName;
    Patch.Params = HomeDir + " -MV";
    Patch.Folder = PatchDir;
    Patch.Wait = true;
    Patch.ShowNormal = Window == PatchWindow::Shown;
    Patch.KeepOpen = Window == PatchWindow::Shown;
    Patch.Checked = Checked;
    Patch.Pump = Pump;
    const ProgramResult Run = RunProgram(Patch);
    if (!Run.Started) {
        if (!Run.Failure.empty())
            Questions.ShowInformation(Run.Failure);
        Log.WriteStatus("Failed.", LineEnd::End);
        return {Run.NotTheCheckedFile ? PatchStart::NotTheCheckedFile : PatchStart::Failed,
                Run.ExitCode};
    }
    Log.WriteStatus("(code " + IntToText(Run.ExitCode, false) + ")...", LineEnd::Open);
    Log.WriteStatus(Outcome(Run.ExitCode), LineEnd::End);
    return {PatchStart::Ran, Run.ExitCode};
}

} // namespace

std::string HowFarBack(const SavedState& State) {
    return State.FromEarlierRun ? "\r\rThe previous version was saved on " + SavedAtText(State) +
                                      ", before an earlier update that was interrupted."
                                : std::string();
}

PatchOutcome RunPatches(const std::string& PatchDir, const std::string& HomeDir, StatusLog& Log,
                        RunQuestions& Questions, const RunPump& Pump, const TPatchKey* Key,
                        const SavedState* WayBack) {
    PatchOutcome Outcome;
    Log.WriteStatus("Reading patch list...", LineEnd::Open);
    std::vector<ListingEntry> Patches;
    {
        const CursorScope HourGlass(crHourGlass);
        ListingRequest Listing;
        Listing.Path = PatchDir;
        Listing.Options = ldByDate;
        Listing.IncludePath = true;
        Listing.Pump = Pump;
        Patches = ListDirectory(Listing);
    }
    Log.WriteStatus("Done.", LineEnd::End);

    bool OtherFiles = false;
    for (const ListingEntry& Entry : Patches) {
        const std::string FileName = NameWithoutFolder(Entry.Name);
        if (!NameFitsMask(FileName, kPatchMask)) {
            // A signature goes with its patch; it keeps no folder.
            if (!Key || !IsPatchSignatureName(FileName, kPatchMask))
                OtherFiles = true;
            continue;
        }
        const std::string Shown = StripShortExtension(FileName);
        // Held until the patch has ended: the file that runs is the one
        // whose signature was checked.
        FileHandle Checked;
        std::string Digest;
        if (Key) {
            Log.WriteStatus("Checking patch " + Shown + "...", LineEnd::Open);
            TPatchCheck Check = CheckSignedFile(*Key, Entry.Name, SignedFileUse::Run, Checked);
            // A signed patch stays signed for ever: one delivered again
            // could take the application back a version.
            if (Check.Trusted) {
                const AppliedCheck Applied = CheckApplied(HomeDir, Check.Digest);
                if (!Applied.Problem.empty()) {
                    Check.Trusted = false;
                    Check.Reason = Applied.Problem;
                } else if (Applied.Applied) {
                    Check.Trusted = false;
                    Check.Reason = "it has already been applied here";
                }
            }
            if (!Check.Trusted) {
                Log.WriteStatus("Failed.", LineEnd::End);
                Questions.ShowError("The patch " + Entry.Name + " was not run: " + Check.Reason +
                                    ".");
                Outcome.Refused = true;
                // It and its signature stay, as evidence and for a later
                // update that brings a good copy; later patches wait for it.
                OtherFiles = true;
                break;
            }
            Log.WriteStatus("Done.", LineEnd::End);
            Digest = Check.Digest;
        }
        Log.WriteStatus("Executing patch " + Shown + "...", LineEnd::Open);
        // Alt held down shows the patch at work.
        const PatchWindow Window = KeyIsDown(VK_MENU) ? PatchWindow::Shown : PatchWindow::Minimised;
        const PatchRunEnd Ran = RunPatch(FileName, PatchDir, HomeDir, Window, HeldOrNull(Checked),
                                         Log, Questions, Pump);
        int ExitCode = Ran.ExitCode;
        if (Ran.Start != PatchStart::Ran) {
            // It never ran: it stays for a later update, and the later
            // patches must not run without it.
            OtherFiles = true;
            if (Ran.Start == PatchStart::NotTheCheckedFile) {
                Questions.ShowError("The patch " + Entry.Name +
                                    " was not run: " + kNotTheCheckedFile + ".");
                Outcome.Refused = true;
            } else {
                Outcome.Failed = true;
            }
            break;
        }
        if (ExitCode != 0) {
            const std::string Question = "The patch to version " +
                                         DateToText(LastWriteDay(Entry.Name), false) +
                                         " failed with error code " + IntToText(ExitCode, false) +
                                         "." + (WayBack ? HowFarBack(*WayBack) : std::string());
            // With the state before the run kept, the user may go back to it.
            const auto Answer = AskFor<FailedPatchAnswer>(
                Questions, Question, WayBack ? kFailedPatchButtonsWithUndo : kFailedPatchButtons);
            if (Answer == FailedPatchAnswer::UndoUpdate)
                Outcome.UndoAsked = true;
            if (Answer == FailedPatchAnswer::ShowMe) {
                Log.WriteStatus("Re-Executing patch " + Shown + "...", LineEnd::Open);
                // It ran once already: a re-run that cannot start counts as
                // one more failure.
                const PatchRunEnd Again = RunPatch(FileName, PatchDir, HomeDir, PatchWindow::Shown,
                                                   HeldOrNull(Checked), Log, Questions, Pump);
                ExitCode = Again.ExitCode;
                if (Again.Start != PatchStart::Ran)
                    ExitCode = ExitCode == 0 ? 1 : ExitCode;
            }
        }
        if (Key && ExitCode == 0) {
            if (const unsigned long Error = RecordApplied(HomeDir, Digest, FileName)) {
                const std::string Record = HomeDir + kAppliedPatchesFile;
                Log.WriteNote("The patch " + Entry.Name + " could not be recorded in " + Record +
                              ": " + SystemErrorText(Error));
                Questions.ShowError("The patch " + Entry.Name +
                                    " ended well but could not be "
                                    "recorded in " +
                                    Record + ": " + SystemErrorText(Error) +
                                    "\r\rIt may be applied again.");
            }
        }
        Checked = FileHandle();
        // Kept with the saved state, a patch can go back to its folder when
        // the run is undone; it goes for good with the saved state.
        const PatchSignatureFile Signature =
            Key ? PatchSignatureFile::GoesWithPatch : PatchSignatureFile::StaysInFolder;
        if (!WayBack || KeepPatch(*WayBack, Entry.Name, Signature) != ERROR_SUCCESS) {
            DeleteFileW(Wide(Entry.Name).c_str());
            if (Key)
                DeleteFileW(Wide(Entry.Name + kSignatureExtension).c_str());
        }
        if (ExitCode != 0) {
            Outcome.Failed = true;
            break;
        }
    }

    Log.WriteStatus("Cleaning up...", LineEnd::Open);
    if (!OtherFiles)
        RemoveDirectoryW(Wide(PatchDir).c_str());
    Log.WriteStatus("Done.", LineEnd::End);

    const std::string Conversion = HomeDir + "Convert.exe";
    // An update being undone is not converted to.
    if (!Outcome.UndoAsked && FileExists(Conversion)) {
        Log.WriteStatus("Running conversion program...", LineEnd::Open);
        // Held until it has ended, as a patch is.
        FileHandle Checked;
        if (Key) {
            const TPatchCheck Check =
                CheckSignedFile(*Key, Conversion, SignedFileUse::Run, Checked);
            if (!Check.Trusted) {
                Log.WriteStatus("Failed.", LineEnd::End);
                // It stays, as evidence; the relaunch follows without it.
                Questions.ShowError("The conversion program " + Conversion +
                                    " was not run: " + Check.Reason + ".");
                Outcome.Refused = true;
                return Outcome;
            }
        }
        ProgramRequest Request;
        Request.FileName = "Convert.exe";
        Request.Params = "/Q";
        Request.Folder = HomeDir;
        Request.Wait = true;
        Request.Checked = HeldOrNull(Checked);
        Request.Pump = Pump;
        const ProgramResult Run = RunProgram(Request);
        if (!Run.Failure.empty())
            Questions.ShowInformation(Run.Failure);
        Log.WriteStatus(Run.Started ? "Done." : "Failed.", LineEnd::End);
        if (Run.NotTheCheckedFile) {
            Questions.ShowError("The conversion program " + Conversion +
                                " was not run: " + kNotTheCheckedFile + ".");
            Outcome.Refused = true;
        }
    }
    return Outcome;
}
