#pragma once
// The update run: the hand-over of the executable, the mode's own step and
// the relaunch, or the uninstall run, apart from the window that shows it.

#include "launch/ProgramLauncher.h"
#include "updater/ExeNames.h"
#include "updater/PatchSignature.h"
#include "updater/RunPump.h"
#include "updater/RunQuestions.h"
#include "updater/StatusLog.h"
#include "updater/UpdateArgs.h"
#include "wayback/SavedState.h"

#include <memory>
#include <optional>

// How the status window ends once the run is over.
enum class RunEnd {
    Close,              // nothing to read in the log: a message said it all
    CloseUnlessAltHeld, // the log stays on screen while the user holds Alt
};

struct UpdateRunOptions {
    // How long the old version may hold its executable before the user is
    // asked whether to keep waiting.
    unsigned MovePatienceMs = 30000;
    // How long the new version is watched after its start before it counts
    // as started well.
    unsigned StartCheckMs = 15000;
    // The pause after the executable is back in place, before the step
    // ends.
    unsigned HandOverPauseMs = 2000;
    // The room on a drive for the saved state; empty: the system's figure.
    FreeSpaceQuery FreeSpace;
    // How long the run may wait, all told, for the application's window and
    // process and for a held executable before it gives up, nothing
    // touched; none: as long as the user chooses to wait. Unattended runs
    // have no one to choose.
    std::optional<unsigned> WaitLimitMs;
};

// The options of this process: TOVRIN_MOVE_PATIENCE_MS,
// TOVRIN_START_CHECK_MS and TOVRIN_HAND_OVER_PAUSE_MS in the environment
// shorten them for tests that start Tovrin.exe.
UpdateRunOptions RunOptionsFromEnvironment();

// One update run: it owns its arguments, the home folder's files, the
// maker's key (read once, when the run first needs it), the way back and
// the new version it started. The status window and the in-process tests
// make one and call its two steps in turn: Perform, then CheckStart.
class UpdateRun {
  public:
    // Questions and whatever Pump uses must outlive the run.
    UpdateRun(UpdateArgs Args, RunQuestions& Questions, UpdateRunOptions Options, RunPump Pump);
    UpdateRun(const UpdateRun&) = delete;
    UpdateRun& operator=(const UpdateRun&) = delete;

    // The whole run up to the relaunch, its progress written to Log.
    // Arguments that cannot be used show their usage message and nothing
    // else happens; questions and errors go to the user through the run's
    // questions. Every wait and every step on the saved state handles the
    // messages through the run's pump. How the status window ends.
    RunEnd Perform(StatusLog& Log);

    // Watches the version the run started (with its window gone, Tovrin's
    // process stays for this). When it breaks at start and the state before
    // the run was kept, asks whether to put the previous version back, and
    // does. Otherwise the kept state goes. Tovrin's exit code for the whole
    // run.
    int CheckStart();

  private:
    // The maker's key of the home folder, read at the first call; null when
    // the home folder has none.
    const TPatchKey* MakersKey();
    // The saved state found at the start, settled (UpdateRun.cpp); false
    // when an undo to be finished failed.
    bool SettleEarlierState(StatusLog& Log, std::optional<SavedState>& Earlier);
    // Puts the home folder back as State holds it; false when that failed.
    bool UndoUpdate(const SavedState& State, StatusLog& Log);
    // Starts the application, without waiting for it.
    ProgramResult StartApplication();

    const UpdateArgs FArgs;
    RunQuestions& FQuestions;
    const UpdateRunOptions FOptions;
    const RunPump FPump;
    const HandOverFiles FFiles;
    std::unique_ptr<TPatchKey> FKey;
    bool FKeyRead = false;
    int FExitCode = 0; // the process's exit code so far (tovrin::ExitCode)
    // The home folder's state before the run, while it may still be needed.
    std::optional<SavedState> FWayBack;
    // The new version as it was started, for CheckStart; empty when the run
    // started none.
    std::optional<ProgramResult> FNewVersion;
};
