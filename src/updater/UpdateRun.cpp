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
#include "updater/StartCheck.h"
#include "updater/Uninstall.h"
#include "updater/WindowWait.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

// The run's questions: each one's buttons, and its answers by name, counted
// as AskFor counts them.
constexpr char kHeldFileButtons[] = "*Keep Waiting,Give Up";
enum class HeldFileAnswer { Closed, KeepWaiting, GiveUp };
constexpr char kMoveRefusedButtons[] = "*Try Again,Give Up";
enum class MoveRefusedAnswer { Closed, TryAgain, GiveUp };
constexpr char kUnfinishedUndoButtons[] = "*Finish Undo,Keep Current Files";
enum class UnfinishedUndoAnswer { Closed, FinishUndo, KeepCurrentFiles };
constexpr char kStopWaitingButtons[] = "*Keep Waiting,Stop";
enum class StopWaitingAnswer { Closed, KeepWaiting, Stop };
constexpr char kBrokenStartButtons[] = "*Put Back,Keep New Version";
enum class BrokenStartAnswer { Closed, PutBack, KeepNewVersion };

// Waiting helps only while the old version holds the file; any other
// refusal is the system's to explain, and only the user can put it right.
std::function<bool(const MoveRefusal&)> KeepTryingWith(RunQuestions& Questions) {
    return [&Questions](const MoveRefusal& Refusal) {
        if (Refusal.HeldByAnother)
            return AskFor<HeldFileAnswer>(Questions,
                                          "The running version has not let go of " + Refusal.Exe +
                                              " yet. Keep waiting for it to close?",
                                          kHeldFileButtons) == HeldFileAnswer::KeepWaiting;
        return AskFor<MoveRefusedAnswer>(Questions,
                                         "The executable " + Refusal.Exe +
                                             " cannot be moved aside for the update: " +
                                             SystemErrorText(Refusal.Error) + "\r\rTry again?",
                                         kMoveRefusedButtons) == MoveRefusedAnswer::TryAgain;
    };
}

std::string SecondsText(unsigned Seconds) {
    return Seconds == 1 ? "1 second" : std::to_string(Seconds) + " seconds";
}

// A log nobody reads: the window has gone when the start is checked.
class NoLog : public StatusLog {
  public:
    void WriteStatus(const std::string&, LineEnd) override {}
};

// A number of milliseconds from the environment; Default when the setting
// is missing, not a number or below Least.
unsigned MillisecondsSetting(const char* Name, unsigned Default, long Least) {
    const char* Setting = std::getenv(Name);
    if (!Setting || !*Setting)
        return Default;
    char* End = nullptr;
    const long Parsed = std::strtol(Setting, &End, 10);
    return *End == '\0' && Parsed >= Least ? static_cast<unsigned>(Parsed) : Default;
}

} // namespace

UpdateRunOptions RunOptionsFromEnvironment() {
    UpdateRunOptions Options;
    Options.MovePatienceMs =
        MillisecondsSetting("TOVRIN_MOVE_PATIENCE_MS", Options.MovePatienceMs, 1);
    Options.StartCheckMs = MillisecondsSetting("TOVRIN_START_CHECK_MS", Options.StartCheckMs, 1);
    Options.HandOverPauseMs =
        MillisecondsSetting("TOVRIN_HAND_OVER_PAUSE_MS", Options.HandOverPauseMs, 0);
    return Options;
}

UpdateRun::UpdateRun(UpdateArgs Args, RunQuestions& Questions, UpdateRunOptions Options,
                     RunPump Pump)
    : FArgs(std::move(Args)), FQuestions(Questions), FOptions(std::move(Options)),
      FPump(std::move(Pump)), FFiles(HandOverFilesFor(FArgs.HomeDir, FArgs.MainExeName)) {}

const TPatchKey* UpdateRun::MakersKey() {
    // Read once: the hand-over and the patches are checked against the
    // same key, whatever happens to its file in between.
    if (!FKeyRead) {
        FKey = HomeFolderKey(FArgs.HomeDir);
        FKeyRead = true;
    }
    return FKey.get();
}

// Starts the application in its home folder, without waiting for it; the
// user is told why it could not be started.
ProgramResult UpdateRun::StartApplication() {
    ProgramRequest Start;
    Start.FileName = FArgs.MainExeName;
    Start.Folder = FArgs.HomeDir;
    Start.KeepProcess = true;
    ProgramResult Started = RunProgram(Start);
    if (!Started.Failure.empty())
        FQuestions.ShowInformation(Started.Failure);
    return Started;
}

// Puts the home folder back as it was saved and ends the log's line; an
// error names what could not be put back, and the saved state then stays
// whole for the next run to finish. Kept patches go back only to the run's
// own patch folder.
bool UpdateRun::UndoUpdate(const SavedState& State, StatusLog& Log) {
    RestoreOptions Options;
    Options.PatchDir = FArgs.Mode == UpdateMode::Patches ? FArgs.PatchDir : std::string();
    Options.Pump = FPump;
    const RestoreOutcome Restored = RestoreHomeFolder(State, Options);
    Log.WriteStatus(Restored.Restored ? "Done." : "Failed.", LineEnd::End);
    if (!Restored.Restored) {
        std::string Message = "The update could not be undone completely:";
        for (const std::string& Problem : Restored.Problems)
            Message += "\r" + Problem;
        FQuestions.ShowError(Message + "\r\rEverything saved before the update stays in " +
                             State.Folder + ", and the next update finishes putting it back.");
    }
    return Restored.Restored;
}

// The saved state found at the start of a run, settled: a restore that a
// killed run began is finished or given up, as the user says; the way back
// of a run that started its new version is removed; a complete one is kept
// for this run.
bool UpdateRun::SettleEarlierState(StatusLog& Log, std::optional<SavedState>& Earlier) {
    SearchOptions Search;
    Search.Pump = FPump;
    SavedStateSearch Found = SearchSavedState(FArgs.HomeDir, Search);
    for (const std::string& Passed : Found.Passed)
        Log.WriteNote("Saved state " + Passed);
    Earlier = Found.Found;
    if (!Earlier)
        return true;
    Earlier->FromEarlierRun = true;
    if (Earlier->Phase == SavedPhase::Relaunched) {
        // Its run started the new version: a way back for that run alone.
        Log.WriteNote("The version saved on " + SavedAtText(*Earlier) +
                      " belonged to an update that started its new version; removed.");
        DiscardSavedState(*Earlier, FPump);
        Earlier.reset();
        return true;
    }
    if (Earlier->Phase != SavedPhase::Restoring)
        return true;
    // A run killed while it put the home folder back. The application may
    // have been used since: only the user can say whether to go back now.
    const auto Answer = AskFor<UnfinishedUndoAnswer>(
        FQuestions,
        "An earlier undo of an update did not finish. Finish it now, putting back the version "
        "saved on " +
            SavedAtText(*Earlier) +
            "?\r\rFiles changed since then go back too; files made "
            "since then stay.",
        kUnfinishedUndoButtons);
    if (Answer != UnfinishedUndoAnswer::FinishUndo) {
        Log.WriteNote("The unfinished undo to the version saved on " + SavedAtText(*Earlier) +
                      " was given up; its saved state is removed.");
        DiscardSavedState(*Earlier, FPump);
        Earlier.reset();
        return true;
    }
    Log.WriteStatus("Undoing the update...", LineEnd::Open);
    if (!UndoUpdate(*Earlier, Log))
        return false;
    Earlier.reset();
    return true;
}

RunEnd UpdateRun::Perform(StatusLog& Log) {
    if (!FArgs.UsageError.empty()) {
        FQuestions.ShowError(FArgs.UsageError);
        FExitCode = tovrin::exitUsage;
        return RunEnd::Close;
    }
    if (FArgs.Mode == UpdateMode::Uninstall) {
        FExitCode = RunUninstall(FArgs.HomeDir, FArgs.MainWinTitle, FQuestions, FPump);
        return RunEnd::Close;
    }
    // With a wait limit the waits below end by themselves once it has
    // passed; before that, questions about waiting are asked as ever.
    // Moved on by the time the run spends between the waits, settling an
    // earlier state and saving this one: that is no waiting.
    DWORD WaitStart = GetTickCount();
    bool TimedOut = false;
    const auto WaitIsOver = [this, &WaitStart, &TimedOut] {
        if (FOptions.WaitLimitMs && GetTickCount() - WaitStart >= *FOptions.WaitLimitMs)
            TimedOut = true;
        return TimedOut;
    };
    const auto Ask = KeepTryingWith(FQuestions);
    const std::function<bool(const MoveRefusal&)> KeepTrying =
        [&Ask, &WaitIsOver](const MoveRefusal& Refusal) { return !WaitIsOver() && Ask(Refusal); };
    // The wait limit cuts the patience short, so the give-up comes when the
    // limit ends rather than at the next question after it.
    const auto Patience = [this, &WaitStart] {
        if (!FOptions.WaitLimitMs)
            return FOptions.MovePatienceMs;
        const DWORD Waited = GetTickCount() - WaitStart;
        // At least a millisecond: the next question then gives up.
        const unsigned Left = Waited < *FOptions.WaitLimitMs ? *FOptions.WaitLimitMs - Waited : 1;
        return std::min(FOptions.MovePatienceMs, Left);
    };
    const auto GaveUp = [this, &Log, &TimedOut] {
        if (TimedOut)
            Log.WriteNote("The wait for the running version ended after " +
                          SecondsText(*FOptions.WaitLimitMs / 1000) + "; nothing was changed.");
    };

    Log.WriteStatus("Waiting for running version to close...", LineEnd::Open);
    // While nothing has been changed, closing the status window may end the
    // wait, which could otherwise last for ever (a window of another
    // program with the title, say).
    bool Stopped = false;
    const std::function<bool()> GoOn = [this, &Log, &Stopped, &WaitIsOver] {
        if (WaitIsOver())
            return false;
        if (Log.TakeCloseRequest() &&
            AskFor<StopWaitingAnswer>(FQuestions, "Stop waiting? Nothing has been changed yet.",
                                      kStopWaitingButtons) == StopWaitingAnswer::Stop)
            Stopped = true;
        return !Stopped;
    };
    // A blank caption would match every window that has none.
    WindowWaitEnd Window;
    if (!IsBlank(FArgs.MainWinTitle))
        Window = WaitWhileWindowOpen(FArgs.MainWinTitle, FPump, GoOn);
    // The old version has closed only once its process has ended: with its
    // window gone it may still be writing its files, and a running
    // executable can be moved.
    if (Stopped || TimedOut ||
        !WaitForOldVersionToEnd(Window.Owner.Get(), FFiles.Exe, Patience(), KeepTrying, FPump,
                                GoOn)) {
        Log.WriteStatus("Failed.", LineEnd::End);
        if (Stopped)
            Log.WriteNote(
                "The user stopped the wait for the running version; nothing was changed.");
        GaveUp();
        FExitCode = tovrin::exitGaveUp;
        return RunEnd::CloseUnlessAltHeld;
    }
    Log.WriteStatus("Done.", LineEnd::End);

    const DWORD BetweenWaitsFrom = GetTickCount();
    FExitCode = tovrin::exitDone;
    std::optional<SavedState> Earlier;
    if (!SettleEarlierState(Log, Earlier)) {
        FExitCode = tovrin::exitNotStarted;
        return RunEnd::CloseUnlessAltHeld;
    }
    if (FArgs.Mode != UpdateMode::Restart) {
        if (Earlier) {
            // The state before a run that was cut off stays the way back:
            // the home folder may be half way through that run.
            Log.WriteStatus("Keeping the version saved on " + SavedAtText(*Earlier) +
                                " before an interrupted update...",
                            LineEnd::Open);
            Log.WriteStatus("Done.", LineEnd::End);
            FWayBack = Earlier;
        } else {
            Log.WriteStatus("Saving the current version...", LineEnd::Open);
            SaveOptions Save;
            Save.Scope =
                FArgs.Mode == UpdateMode::Poked ? OnlyFile(FArgs.MainExeName) : WholeHomeFolder();
            Save.PatchDir = FArgs.Mode == UpdateMode::Patches ? FArgs.PatchDir : std::string();
            Save.Pump = FPump;
            Save.FreeSpace = FOptions.FreeSpace;
            const SaveOutcome Saved = SaveHomeFolder(FArgs.HomeDir, Save);
            Log.WriteStatus(Saved.Saved ? "Done." : "Failed.", LineEnd::End);
            // The run goes on as ever, without a way back.
            if (Saved.Saved)
                FWayBack = Saved.State;
            else
                Log.WriteNote("The current version was not saved: " + Saved.Problem);
        }
    }

    WaitStart += GetTickCount() - BetweenWaitsFrom;
    Log.WriteStatus("Waiting for running version to terminate...", LineEnd::Open);
    ClearStalePrevious(FFiles);
    if (!MoveExecutableAside(FFiles, Patience(), KeepTrying, FPump, Window.Owner.Get())) {
        // Nothing was touched: no patch runs and nothing is started, and
        // there is nothing to go back to.
        Log.WriteStatus("Failed.", LineEnd::End);
        GaveUp();
        if (FWayBack && !Earlier)
            DiscardSavedState(*FWayBack, FPump);
        FWayBack.reset();
        FExitCode = tovrin::exitGaveUp;
        return RunEnd::CloseUnlessAltHeld;
    }
    // Only a patch folder may bring a replacement; a keyword, or anything
    // that starts like one, never does. With the maker's key in the home
    // folder, what an update delivers is used only with the maker's
    // signature.
    const bool MayUseReplacement = !tovrin::StartsLikeKeyword(FArgs.PatchDir);
    const TPatchKey* const Key =
        MayUseReplacement || FArgs.Mode == UpdateMode::Poked ? MakersKey() : nullptr;
    const PutBackResult PutBack = PutExecutableBack(FFiles, MayUseReplacement, Key);
    // The one wait that blocks, without the pump, as Tovrin's hand-over
    // always has: it is short and ends by itself, nothing the user could do
    // in it changes the run, and the executable just put back is left alone
    // to settle before anything starts it.
    Sleep(FOptions.HandOverPauseMs);
    Log.WriteStatus(PutBack.InPlace && PutBack.Refusal.empty() ? "Done." : "Failed.", LineEnd::End);
    if (!PutBack.InPlace) {
        // Without its executable the application can neither be patched nor
        // started; the next run puts the previous one back.
        FQuestions.ShowError("The executable " + FFiles.Exe +
                             " could not be put back in place: " + SystemErrorText(PutBack.Error) +
                             "\r\rThe previous version stays as " + FFiles.Prv + ".");
        // The saved state stays on disk as it is, for the next run.
        FWayBack.reset();
        FExitCode = tovrin::exitNotStarted;
        return RunEnd::CloseUnlessAltHeld;
    }
    if (!PutBack.Refusal.empty()) {
        FQuestions.ShowError("The replacement " + FFiles.Ppk + " was not used: " + PutBack.Refusal +
                             ".");
        FExitCode = tovrin::exitRefused;
    }

    if (FArgs.Mode == UpdateMode::Poked) {
        Log.WriteStatus("Activating POKED version...", LineEnd::Open);
        const PokedResult Poked = ActivatePoked(FFiles, Key);
        Log.WriteStatus(Poked.Activated ? "Done." : "Failed.", LineEnd::End);
        if (!Poked.Refusal.empty()) {
            FQuestions.ShowError("The POKED version " + FFiles.Pkd +
                                 " was not used: " + Poked.Refusal + ".");
            FExitCode = tovrin::exitRefused;
        }
    } else if (FArgs.Mode == UpdateMode::Patches) {
        const PatchOutcome Patches =
            RunPatches(FArgs.PatchDir, FArgs.HomeDir, Log, FQuestions, FPump, MakersKey(),
                       FWayBack ? &*FWayBack : nullptr);
        if (Patches.UndoAsked) {
            Log.WriteStatus("Undoing the update...", LineEnd::Open);
            if (!UndoUpdate(*FWayBack, Log)) {
                FExitCode = tovrin::exitNotStarted;
                return RunEnd::CloseUnlessAltHeld;
            }
            FWayBack.reset();
            FExitCode = tovrin::exitPutBack;
            Log.WriteStatus("Launching previous version...", LineEnd::End);
            StartApplication();
            return RunEnd::CloseUnlessAltHeld;
        }
        if (Patches.Refused)
            FExitCode = tovrin::exitRefused;
        else if (Patches.Failed && FExitCode == tovrin::exitDone)
            FExitCode = tovrin::exitPatchFailed;
    }

    // From here on the saved state is this run's alone: a later run that
    // finds it removes it, so an undo weeks later never takes back this
    // update along with its own.
    if (FWayBack)
        if (const DWORD Error = MarkRelaunched(*FWayBack))
            Log.WriteNote("The saved state could not be marked as this run's: " +
                          SystemErrorText(Error));
    Log.WriteStatus("Launching new version...", LineEnd::End);
    FNewVersion = StartApplication();
    return RunEnd::CloseUnlessAltHeld;
}

int UpdateRun::CheckStart() {
    if (!FNewVersion)
        return FExitCode; // no relaunch in this run
    // A version that could not be started at all (the user has been told
    // why) is as broken as one that ends at once.
    StartVerdict Verdict;
    if (!FNewVersion->Process)
        Verdict = {false, "it could not be started"};
    else
        Verdict = WatchNewVersion(FNewVersion->Process.Get(), FArgs.MainWinTitle,
                                  FOptions.StartCheckMs, FPump);
    if (Verdict.StartedWell) {
        if (FWayBack)
            DiscardSavedState(*FWayBack, FPump);
        return FExitCode;
    }
    FExitCode = tovrin::exitNotStarted;
    if (!FWayBack)
        return FExitCode;
    // The application as the user knows it.
    const std::string Title = IsBlank(FArgs.MainWinTitle) ? FArgs.MainExeName : FArgs.MainWinTitle;
    const auto Answer = AskFor<BrokenStartAnswer>(
        FQuestions,
        "The new version of " + Title + " did not start: " + Verdict.Problem +
            ".\r\rPut back the previous version?" + HowFarBack(*FWayBack),
        kBrokenStartButtons);
    if (Answer != BrokenStartAnswer::PutBack) {
        DiscardSavedState(*FWayBack, FPump);
        return FExitCode;
    }
    NoLog Silent;
    if (!UndoUpdate(*FWayBack, Silent))
        return FExitCode;
    StartApplication();
    FExitCode = tovrin::exitPutBack;
    return FExitCode;
}
