// The update run: hand-over of the executable, the mode's own step, and the
// relaunch.
#include "updater/UpdateRun.h"

#include "base/SystemError.h"
#include "framework/SystemInfo.h"
#include "launch/ProgramLauncher.h"
#include "text/StringHelpers.h"
#include "tovrin/StartTovrin.h"
#include "updater/HandOver.h"
#include "updater/PatchRun.h"
#include "updater/PatchSignature.h"
#include "updater/Uninstall.h"
#include "updater/WindowWait.h"

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Waiting helps only while the old version holds the file; any other
// refusal is the system's to explain, and only the user can put it right.
std::function<bool(const MoveRefusal&)> KeepTryingWith(RunQuestions& Questions) {
    return [&Questions](const MoveRefusal& Refusal) {
        if (Refusal.HeldByAnother)
            return Questions.AskChoice("The running version has not let go of " + Refusal.Exe +
                                           " yet. Keep waiting for it to close?",
                                       "*Keep Waiting,Give Up") == 1;
        return Questions.AskChoice("The executable " + Refusal.Exe +
                                       " cannot be moved aside for the update: " +
                                       SystemErrorText(Refusal.Error) + "\r\rTry again?",
                                   "*Try Again,Give Up") == 1;
    };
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

RunOutcome PerformUpdate(const UpdateArgs& Args, StatusLog& Log, RunQuestions& Questions,
                         const UpdateRunOptions& Options) {
    if (!Args.UsageError.empty()) {
        Questions.ShowError(Args.UsageError);
        return {RunEnd::Close, tovrin::ExitUsage};
    }
    if (Args.Mode == UpdateMode::Uninstall) {
        RunUninstall(Args.HomeDir, Args.MainWinTitle);
        return {RunEnd::Close, tovrin::ExitDone};
    }
    const auto KeepTrying = KeepTryingWith(Questions);

    Log.WriteStatus("Waiting for running version to close...", false);
    // A blank caption would match every window that has none.
    const ProcessHandle OldVersion =
        IsBlank(Args.MainWinTitle) ? ProcessHandle() : WaitWhileWindowOpen(Args.MainWinTitle);
    const HandOverFiles Files = HandOverFilesFor(Args.HomeDir, Args.MainExeName);
    // The old version has closed only once its process has ended: with its
    // window gone it may still be writing its files, and a running
    // executable can be moved.
    if (!WaitForOldVersionToEnd(OldVersion.Get(), Files.Exe, Options.MovePatienceMs, KeepTrying)) {
        Log.WriteStatus("Failed.", true);
        return {RunEnd::CloseUnlessAltHeld, tovrin::ExitGaveUp};
    }
    Log.WriteStatus("Done.", true);

    Log.WriteStatus("Waiting for running version to terminate...", false);
    ClearStalePrevious(Files);
    if (!MoveExecutableAside(Files, Options.MovePatienceMs, KeepTrying, OldVersion.Get())) {
        // Nothing was touched: no patch runs and nothing is started.
        Log.WriteStatus("Failed.", true);
        return {RunEnd::CloseUnlessAltHeld, tovrin::ExitGaveUp};
    }
    // Only a patch folder may bring a replacement; a keyword, or anything
    // that starts like one, never does. With the maker's key in the home
    // folder, what an update delivers is used only with the maker's
    // signature.
    const bool MayUseReplacement = LeftChars(Args.PatchDir, 1) != "\xAB";
    const std::unique_ptr<TPatchKey> Key =
        MayUseReplacement || Args.Mode == UpdateMode::Poked ? HomeFolderKey(Args.HomeDir) : nullptr;
    const PutBackResult PutBack = PutExecutableBack(Files, MayUseReplacement, Key.get());
    Sleep(2000);
    Log.WriteStatus(PutBack.InPlace && PutBack.Refusal.empty() ? "Done." : "Failed.", true);
    if (!PutBack.InPlace) {
        // Without its executable the application can neither be patched nor
        // started; the next run puts the previous one back.
        Questions.ShowError("The executable " + Files.Exe +
                            " could not be put back in place: " + SystemErrorText(PutBack.Error) +
                            "\r\rThe previous version stays as " + Files.Prv + ".");
        return {RunEnd::CloseUnlessAltHeld, tovrin::ExitNotStarted};
    }
    RunOutcome Outcome{RunEnd::CloseUnlessAltHeld, tovrin::ExitDone};
    if (!PutBack.Refusal.empty()) {
        Questions.ShowError("The replacement " + Files.Ppk + " was not used: " + PutBack.Refusal +
                            ".");
        Outcome.ExitCode = tovrin::ExitRefused;
    }

    if (Args.Mode == UpdateMode::Poked) {
        Log.WriteStatus("Activating POKED version...", false);
        const PokedResult Poked = ActivatePoked(Files, Key.get());
        Log.WriteStatus(Poked.Activated ? "Done." : "Failed.", true);
        if (!Poked.Refusal.empty()) {
            Questions.ShowError("The POKED version " + Files.Pkd +
                                " was not used: " + Poked.Refusal + ".");
            Outcome.ExitCode = tovrin::ExitRefused;
        }
    } else if (Args.Mode == UpdateMode::Patches) {
        const PatchOutcome Patches = RunPatches(Args.PatchDir, Args.HomeDir, Log, Questions);
        if (Patches.Refused)
            Outcome.ExitCode = tovrin::ExitRefused;
        else if (Patches.Failed && Outcome.ExitCode == tovrin::ExitDone)
            Outcome.ExitCode = tovrin::ExitPatchFailed;
    }

    Log.WriteStatus("Launching new version...", true);
    ProgramRequest Relaunch;
    Relaunch.FileName = Args.MainExeName;
    Relaunch.Folder = Args.HomeDir;
    RunProgram(Relaunch);
    return Outcome;
}
