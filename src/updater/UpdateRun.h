#pragma once
// The update run: the hand-over of the executable, the mode's own step and
// the relaunch, or the uninstall run, apart from the window that shows it.

#include "updater/RunQuestions.h"
#include "updater/StatusLog.h"
#include "updater/UpdateArgs.h"

// How the status window ends once the run is over.
enum class RunEnd {
    Close,              // nothing to read in the log: a message said it all
    CloseUnlessAltHeld, // the log stays on screen while the user holds Alt
};

struct UpdateRunOptions {
    // How long the old version may hold its executable before the user is
    // asked whether to keep waiting.
    unsigned MovePatienceMs = 30000;
};

// The options of this process: TOVRIN_MOVE_PATIENCE_MS in the environment
// shortens the patience for tests that start Tovrin.exe.
UpdateRunOptions RunOptionsFromEnvironment();

// How a run ended.
struct RunOutcome {
    RunEnd End = RunEnd::Close;
    int ExitCode = 0; // the process's exit code (tovrin::ExitCode)
};

// The whole run for Args, its progress written to Log. Arguments that cannot
// be used show their usage message and nothing else happens; questions and
// errors go to the user through Questions.
RunOutcome PerformUpdate(const UpdateArgs& Args, StatusLog& Log, RunQuestions& Questions,
                         const UpdateRunOptions& Options);
