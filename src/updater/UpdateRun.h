#pragma once
// The update run: the hand-over of the executable, the mode's own step and
// the relaunch, or the uninstall run, apart from the window that shows it.

#include "launch/ProgramLauncher.h"
#include "updater/RunPump.h"
#include "updater/RunQuestions.h"
#include "updater/StatusLog.h"
#include "updater/UpdateArgs.h"
#include "wayback/SavedState.h"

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

// How a run ended.
struct RunOutcome {
    RunEnd End = RunEnd::Close;
    int ExitCode = 0; // the process's exit code (tovrin::ExitCode)
    // The home folder's state before the run, while it may still be needed.
    std::optional<SavedState> WayBack;
    // The new version as it was started, for CheckNewVersion; empty when
    // the run started none.
    std::optional<ProgramResult> NewVersion;
    std::string Title; // the application as the user knows it
    UpdateArgs Args;
};

// The whole run for Args, its progress written to Log. Arguments that cannot
// be used show their usage message and nothing else happens; questions and
// errors go to the user through Questions. Every wait and every step on the
// saved state handles the messages through Pump.
RunOutcome PerformUpdate(const UpdateArgs& Args, StatusLog& Log, RunQuestions& Questions,
                         const UpdateRunOptions& Options, const RunPump& Pump);

// Watches the version the run started (with its window gone, Tovrin's
// process stays for this). When it breaks at start and the state before the
// run was kept, asks whether to put the previous version back, and does.
// Otherwise the kept state goes. Tovrin's exit code for the whole run.
int CheckNewVersion(RunOutcome& Outcome, RunQuestions& Questions, const UpdateRunOptions& Options,
                    const RunPump& Pump);
