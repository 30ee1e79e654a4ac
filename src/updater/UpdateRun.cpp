// The update run: hand-over of the executable, the mode's own step, and the
// relaunch.
#include "updater/UpdateRun.h"

#include "base/SystemError.h"
#include "dialogs/MessageShortcuts.h"
#include "framework/SystemInfo.h"
#include "launch/ProgramLauncher.h"
#include "text/StringHelpers.h"
#include "updater/HandOver.h"
#include "updater/PatchRun.h"
#include "updater/PatchSignature.h"
#include "updater/Uninstall.h"
#include "updater/WindowWait.h"

#include <windows.h>

#include <cstdlib>
#include <memory>

namespace {

// Waiting helps only while the old version holds the file; any other
// refusal is the system's to explain, and only the user can put it right.
bool KeepTrying(const MoveRefusal& Refusal) {
    if (Refusal.HeldByAnother)
        return AskChoice("The running version has not let go of " + Refusal.Exe +
                             " yet. Keep waiting for it to close?",
                         "*Keep Waiting,Give Up", -1, -1) == 1;
    return AskChoice("The executable " + Refusal.Exe + " cannot be moved aside for the update: " +
                         SystemErrorText(Refusal.Error) + "\r\rTry again?",
                     "*Try Again,Give Up", -1, -1) == 1;
}

} // namespace

UpdateRunOptions RunOptionsFromEnvironment() {
    UpdateRunOptions Options;
    const char* Setting = std::getenv("TOVRIN_MOVE_PATIENCE_MS");
    const long Parsed = Setting ? std::strtol(Setting, nullptr, 10) : 0;
    if (Parsed > 0)
        Options.MovePatienceMs = static_cast<unsigned>(Parsed);
    return Options;
}

RunEnd PerformUpdate(const UpdateArgs& Args, StatusLog& Log, const UpdateRunOptions& Options) {
    if (!Args.UsageError.empty()) {
        ShowError(Args.UsageError);
        return RunEnd::Close;
    }
    if (Args.Mode == UpdateMode::Uninstall) {
        RunUninstall(Args.HomeDir, Args.MainWinTitle);
        return RunEnd::Close;
    }

    Log.WriteStatus("Waiting for running version to close...", false);
    // A blank caption would match every window that has none.
    const ProcessHandle OldVersion =
        IsBlank(Args.MainWinTitle) ? ProcessHandle() : WaitWhileWindowOpen(Args.MainWinTitle);
    Log.WriteStatus("Done.", true);

    Log.WriteStatus("Waiting for running version to terminate...", false);
    const HandOverFiles Files = HandOverFilesFor(Args.HomeDir, Args.MainExeName);
    // Nothing moves while the old version still runs, even with its window
    // gone: it may still be writing its files.
    if (!WaitForOldVersionToEnd(OldVersion.Get(), Files.Exe, Options.MovePatienceMs,
                                KeepTrying)) {
        Log.WriteStatus("Failed.", true);
        return RunEnd::CloseUnlessAltHeld;
    }
    ClearStalePrevious(Files);
    if (!MoveExecutableAside(Files, Options.MovePatienceMs, KeepTrying, OldVersion.Get())) {
        // Nothing was touched: no patch runs and nothing is started.
        Log.WriteStatus("Failed.", true);
        return RunEnd::CloseUnlessAltHeld;
    }
    // Only a patch folder may bring a replacement; a keyword, or anything
    // that starts like one, never does. With the maker's key in the home
    // folder, what an update delivers is used only with the maker's
    // signature.
    const bool MayUseReplacement = LeftChars(Args.PatchDir, 1) != "\xAB";
    const std::unique_ptr<TPatchKey> Key = MayUseReplacement || Args.Mode == UpdateMode::Poked
                                               ? HomeFolderKey(Args.HomeDir)
                                               : nullptr;
    const PutBackResult PutBack = PutExecutableBack(Files, MayUseReplacement, Key.get());
    Sleep(2000);
    Log.WriteStatus(PutBack.InPlace && PutBack.Refusal.empty() ? "Done." : "Failed.", true);
    if (!PutBack.InPlace) {
        // Without its executable the application can neither be patched nor
        // started; the next run puts the previous one back.
        ShowError("The executable " + Files.Exe + " could not be put back in place: " +
                  SystemErrorText(PutBack.Error) + "\r\rThe previous version stays as " +
                  Files.Prv + ".");
        return RunEnd::CloseUnlessAltHeld;
    }
    if (!PutBack.Refusal.empty())
        ShowError("The replacement " + Files.Ppk + " was not used: " + PutBack.Refusal + ".");

    if (Args.Mode == UpdateMode::Poked) {
        Log.WriteStatus("Activating POKED version...", false);
        const PokedResult Poked = ActivatePoked(Files, Key.get());
        Log.WriteStatus(Poked.Activated ? "Done." : "Failed.", true);
        if (!Poked.Refusal.empty())
            ShowError("The POKED version " + Files.Pkd + " was not used: " + Poked.Refusal + ".");
    } else if (Args.Mode == UpdateMode::Patches) {
        RunPatches(Args.PatchDir, Args.HomeDir, Log);
    }

    Log.WriteStatus("Launching new version...", true);
    ProgramRequest Relaunch;
    Relaunch.FileName = Args.MainExeName;
    Relaunch.Folder = Args.HomeDir;
    RunProgram(Relaunch);
    return RunEnd::CloseUnlessAltHeld;
}
