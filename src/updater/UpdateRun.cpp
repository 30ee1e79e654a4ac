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

RunOutcome Ended(RunEnd End, int ExitCode) {
    RunOutcome Outcome;
    Outcome.End = End;
    Outcome.ExitCode = ExitCode;
    return Outcome;
}

// Starts the application in its home folder, without waiting for it; the
// user is told why it could not be started.
ProgramResult StartApplication(const UpdateArgs& Args, RunQuestions& Questions) {
    ProgramRequest Start;
    Start.FileName = Args.MainExeName;
    Start.Folder = Args.HomeDir;
    Start.KeepProcess = true;
    ProgramResult Started = RunProgram(Start);
    if (!Started.Failure.empty())
        Questions.ShowInformation(Started.Failure);
    return Started;
}

// Puts the home folder back as it was saved and ends the log's line; an
// error names what could not be put back, and the saved state then stays
// whole for the next run to finish. Kept patches go back only to the run's
// own patch folder.
bool UndoUpdate(const SavedState& State, const UpdateArgs& Args, StatusLog& Log,
                RunQuestions& Questions, const std::function<void()>& Pump) {
    RestoreOptions Options;
    Options.PatchDir = Args.Mode == UpdateMode::Patches ? Args.PatchDir : std::string();
    Options.Pump = Pump;
    const RestoreOutcome Restored = RestoreHomeFolder(State, Options);
    Log.WriteStatus(Restored.Restored ? "Done." : "Failed.", LineEnd::End);
    if (!Restored.Restored) {
        std::string Message = "The update could not be undone completely:";
        for (const std::string& Problem : Restored.Problems)
            Message += "\r" + Problem;
        Questions.ShowError(Message + "\r\rEverything saved before the update stays in " +
                            State.Folder + ", and the next update finishes putting it back.");
    }
    return Restored.Restored;
}

// The saved state found at the start of a run, settled: a restore that a
// killed run began is finished or given up, as the user says; the way back
// of a run that started its new version is removed; a complete one is kept
// for this run. False when an undo to be finished failed.
bool SettleEarlierState(const UpdateArgs& Args, StatusLog& Log, RunQuestions& Questions,
                        const std::function<void()>& Pump, std::optional<SavedState>& Earlier) {
    SearchOptions Search;
    Search.Pump = Pump;
    SavedStateSearch Found = SearchSavedState(Args.HomeDir, Search);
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
        DiscardSavedState(*Earlier, Pump);
        Earlier.reset();
        return true;
    }
    if (Earlier->Phase != SavedPhase::Restoring)
        return true;
    // A run killed while it put the home folder back. The application may
    // have been used since: only the user can say whether to go back now.
    const auto Answer = AskFor<UnfinishedUndoAnswer>(
        Questions,
        "An earlier undo of an update did not finish. Finish it now, putting back the version "
        "saved on " +
            SavedAtText(*Earlier) +
            "?\r\rFiles changed since then go back too; files made "
            "since then stay.",
        kUnfinishedUndoButtons);
    if (Answer != UnfinishedUndoAnswer::FinishUndo) {
        Log.WriteNote("The unfinished undo to the version saved on " + SavedAtText(*Earlier) +
                      " was given up; its saved state is removed.");
        DiscardSavedState(*Earlier, Pump);
        Earlier.reset();
        return true;
    }
    Log.WriteStatus("Undoing the update...", LineEnd::Open);
    if (!UndoUpdate(*Earlier, Args, Log, Questions, Pump))
        return false;
    Earlier.reset();
    return true;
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

RunOutcome PerformUpdate(const UpdateArgs& Args, StatusLog& Log, RunQuestions& Questions,
                         const UpdateRunOptions& Options, const RunPump& Pump) {
    if (!Args.UsageError.empty()) {
        Questions.ShowError(Args.UsageError);
        return Ended(RunEnd::Close, tovrin::exitUsage);
    }
    if (Args.Mode == UpdateMode::Uninstall)
        return Ended(RunEnd::Close, RunUninstall(Args.HomeDir, Args.MainWinTitle, Questions, Pump));
    // With a wait limit the waits below end by themselves once it has
    // passed; before that, questions about waiting are asked as ever.
    // Moved on by the time the run spends between the waits, settling an
    // earlier state and saving this one: that is no waiting.
    DWORD WaitStart = GetTickCount();
    bool TimedOut = false;
    const auto WaitIsOver = [&Options, &WaitStart, &TimedOut] {
        if (Options.WaitLimitMs && GetTickCount() - WaitStart >= *Options.WaitLimitMs)
            TimedOut = true;
        return TimedOut;
    };
    const auto Ask = KeepTryingWith(Questions);
    const std::function<bool(const MoveRefusal&)> KeepTrying =
        [&Ask, &WaitIsOver](const MoveRefusal& Refusal) { return !WaitIsOver() && Ask(Refusal); };
    // The wait limit cuts the patience short, so the give-up comes when the
    // limit ends rather than at the next question after it.
    const auto Patience = [&Options, &WaitStart] {
        if (!Options.WaitLimitMs)
            return Options.MovePatienceMs;
        const DWORD Waited = GetTickCount() - WaitStart;
        // At least a millisecond: the next question then gives up.
        const unsigned Left = Waited < *Options.WaitLimitMs ? *Options.WaitLimitMs - Waited : 1;
        return std::min(Options.MovePatienceMs, Left);
    };
    const auto GaveUp = [&Log, &Options, &TimedOut] {
        if (TimedOut)
            Log.WriteNote("The wait for the running version ended after " +
                          SecondsText(*Options.WaitLimitMs / 1000) + "; nothing was changed.");
    };

    Log.WriteStatus("Waiting for running version to close...", LineEnd::Open);
    // While nothing has been changed, closing the status window may end the
    // wait, which could otherwise last for ever (a window of another
    // program with the title, say).
    bool Stopped = false;
    const std::function<bool()> GoOn = [&Log, &Questions, &Stopped, &WaitIsOver] {
        if (WaitIsOver())
            return false;
        if (Log.TakeCloseRequest() &&
            AskFor<StopWaitingAnswer>(Questions, "Stop waiting? Nothing has been changed yet.",
                                      kStopWaitingButtons) == StopWaitingAnswer::Stop)
            Stopped = true;
        return !Stopped;
    };
    // A blank caption would match every window that has none.
    WindowWaitEnd Window;
    if (!IsBlank(Args.MainWinTitle))
        Window = WaitWhileWindowOpen(Args.MainWinTitle, Pump, GoOn);
    const HandOverFiles Files = HandOverFilesFor(Args.HomeDir, Args.MainExeName);
    // The old version has closed only once its process has ended: with its
    // window gone it may still be writing its files, and a running
    // executable can be moved.
    if (Stopped || TimedOut ||
        !WaitForOldVersionToEnd(Window.Owner.Get(), Files.Exe, Patience(), KeepTrying, Pump,
                                GoOn)) {
        Log.WriteStatus("Failed.", LineEnd::End);
        if (Stopped)
            Log.WriteNote(
                "The user stopped the wait for the running version; nothing was changed.");
        GaveUp();
        return Ended(RunEnd::CloseUnlessAltHeld, tovrin::exitGaveUp);
    }
    Log.WriteStatus("Done.", LineEnd::End);

    const DWORD BetweenWaitsFrom = GetTickCount();
    RunOutcome Outcome = Ended(RunEnd::CloseUnlessAltHeld, tovrin::exitDone);
    std::optional<SavedState> Earlier;
    if (!SettleEarlierState(Args, Log, Questions, Pump, Earlier)) {
        Outcome.ExitCode = tovrin::exitNotStarted;
        return Outcome;
    }
    if (Args.Mode != UpdateMode::Restart) {
        if (Earlier) {
            // The state before a run that was cut off stays the way back:
            // the home folder may be half way through that run.
            Log.WriteStatus("Keeping the version saved on " + SavedAtText(*Earlier) +
                                " before an interrupted update...",
                            LineEnd::Open);
            Log.WriteStatus("Done.", LineEnd::End);
            Outcome.WayBack = Earlier;
        } else {
            Log.WriteStatus("Saving the current version...", LineEnd::Open);
            SaveOptions Save;
            Save.Scope =
                Args.Mode == UpdateMode::Poked ? OnlyFile(Args.MainExeName) : WholeHomeFolder();
            Save.PatchDir = Args.Mode == UpdateMode::Patches ? Args.PatchDir : std::string();
            Save.Pump = Pump;
            Save.FreeSpace = Options.FreeSpace;
            const SaveOutcome Saved = SaveHomeFolder(Args.HomeDir, Save);
            Log.WriteStatus(Saved.Saved ? "Done." : "Failed.", LineEnd::End);
            // The run goes on as ever, without a way back.
            if (Saved.Saved)
                Outcome.WayBack = Saved.State;
            else
                Log.WriteNote("The current version was not saved: " + Saved.Problem);
        }
    }

    WaitStart += GetTickCount() - BetweenWaitsFrom;
    Log.WriteStatus("Waiting for running version to terminate...", LineEnd::Open);
    ClearStalePrevious(Files);
    if (!MoveExecutableAside(Files, Patience(), KeepTrying, Pump, Window.Owner.Get())) {
        // Nothing was touched: no patch runs and nothing is started, and
        // there is nothing to go back to.
        Log.WriteStatus("Failed.", LineEnd::End);
        GaveUp();
        if (Outcome.WayBack && !Earlier)
            DiscardSavedState(*Outcome.WayBack, Pump);
        Outcome.WayBack.reset();
        Outcome.ExitCode = tovrin::exitGaveUp;
        return Outcome;
    }
    // Only a patch folder may bring a replacement; a keyword, or anything
    // that starts like one, never does. With the maker's key in the home
    // folder, what an update delivers is used only with the maker's
    // signature.
    const bool MayUseReplacement = !tovrin::StartsLikeKeyword(Args.PatchDir);
    const std::unique_ptr<TPatchKey> Key =
        MayUseReplacement || Args.Mode == UpdateMode::Poked ? HomeFolderKey(Args.HomeDir) : nullptr;
    const PutBackResult PutBack = PutExecutableBack(Files, MayUseReplacement, Key.get());
    // The one wait that blocks, without the pump, as Tovrin's hand-over
    // always has: it is short and ends by itself, nothing the user could do
    // in it changes the run, and the executable just put back is left alone
    // to settle before anything starts it.
    Sleep(Options.HandOverPauseMs);
    Log.WriteStatus(PutBack.InPlace && PutBack.Refusal.empty() ? "Done." : "Failed.", LineEnd::End);
    if (!PutBack.InPlace) {
        // Without its executable the application can neither be patched nor
        // started; the next run puts the previous one back.
        Questions.ShowError("The executable " + Files.Exe +
                            " could not be put back in place: " + SystemErrorText(PutBack.Error) +
                            "\r\rThe previous version stays as " + Files.Prv + ".");
        return Ended(RunEnd::CloseUnlessAltHeld, tovrin::exitNotStarted);
    }
    if (!PutBack.Refusal.empty()) {
        Questions.ShowError("The replacement " + Files.Ppk + " was not used: " + PutBack.Refusal +
                            ".");
        Outcome.ExitCode = tovrin::exitRefused;
    }

    if (Args.Mode == UpdateMode::Poked) {
        Log.WriteStatus("Activating POKED version...", LineEnd::Open);
        const PokedResult Poked = ActivatePoked(Files, Key.get());
        Log.WriteStatus(Poked.Activated ? "Done." : "Failed.", LineEnd::End);
        if (!Poked.Refusal.empty()) {
            Questions.ShowError("The POKED version " + Files.Pkd +
                                " was not used: " + Poked.Refusal + ".");
            Outcome.ExitCode = tovrin::exitRefused;
        }
    } else if (Args.Mode == UpdateMode::Patches) {
        const PatchOutcome Patches = RunPatches(Args.PatchDir, Args.HomeDir, Log, Questions, Pump,
                                                Outcome.WayBack ? &*Outcome.WayBack : nullptr);
        if (Patches.UndoAsked) {
            Log.WriteStatus("Undoing the update...", LineEnd::Open);
            if (!UndoUpdate(*Outcome.WayBack, Args, Log, Questions, Pump)) {
                Outcome.ExitCode = tovrin::exitNotStarted;
                return Outcome;
            }
            Outcome.WayBack.reset();
            Outcome.ExitCode = tovrin::exitPutBack;
            Log.WriteStatus("Launching previous version...", LineEnd::End);
            StartApplication(Args, Questions);
            return Outcome;
        }
        if (Patches.Refused)
            Outcome.ExitCode = tovrin::exitRefused;
        else if (Patches.Failed && Outcome.ExitCode == tovrin::exitDone)
            Outcome.ExitCode = tovrin::exitPatchFailed;
    }

    // From here on the saved state is this run's alone: a later run that
    // finds it removes it, so an undo weeks later never takes back this
    // update along with its own.
    if (Outcome.WayBack)
        if (const DWORD Error = MarkRelaunched(*Outcome.WayBack))
            Log.WriteNote("The saved state could not be marked as this run's: " +
                          SystemErrorText(Error));
    Log.WriteStatus("Launching new version...", LineEnd::End);
    Outcome.NewVersion = StartApplication(Args, Questions);
    Outcome.Title = IsBlank(Args.MainWinTitle) ? Args.MainExeName : Args.MainWinTitle;
    Outcome.Args = Args;
    return Outcome;
}

int CheckNewVersion(RunOutcome& Outcome, RunQuestions& Questions, const UpdateRunOptions& Options,
                    const RunPump& Pump) {
    if (!Outcome.NewVersion)
        return Outcome.ExitCode; // no relaunch in this run
    // A version that could not be started at all (the user has been told
    // why) is as broken as one that ends at once.
    StartVerdict Verdict;
    if (!Outcome.NewVersion->Process)
        Verdict = {false, "it could not be started"};
    else
        Verdict = WatchNewVersion(Outcome.NewVersion->Process.Get(), Outcome.Args.MainWinTitle,
                                  Options.StartCheckMs, Pump);
    if (Verdict.StartedWell) {
        if (Outcome.WayBack)
            DiscardSavedState(*Outcome.WayBack, Pump);
        return Outcome.ExitCode;
    }
    if (!Outcome.WayBack)
        return tovrin::exitNotStarted;
    const auto Answer = AskFor<BrokenStartAnswer>(
        Questions,
        "The new version of " + Outcome.Title + " did not start: " + Verdict.Problem +
            ".\r\rPut back the previous version?" + HowFarBack(*Outcome.WayBack),
        kBrokenStartButtons);
    if (Answer != BrokenStartAnswer::PutBack) {
        DiscardSavedState(*Outcome.WayBack, Pump);
        return tovrin::exitNotStarted;
    }
    NoLog Silent;
    if (!UndoUpdate(*Outcome.WayBack, Outcome.Args, Silent, Questions, Pump))
        return tovrin::exitNotStarted;
    StartApplication(Outcome.Args, Questions);
    return tovrin::exitPutBack;
}
