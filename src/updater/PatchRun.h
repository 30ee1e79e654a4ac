#pragma once
// The patch step of an update: every patch program of the patch folder,
// oldest first, then the home folder's conversion program.

#include "updater/PatchSignature.h"
#include "updater/RunPump.h"
#include "updater/RunQuestions.h"
#include "updater/StatusLog.h"
#include "wayback/SavedState.h"

#include <string>

constexpr char kPatchMask[] = "??Patch*.exe";

// What became of the patch step, beyond its log.
struct PatchOutcome {
    bool Failed = false;    // a patch ended with another code than 0, or did not start
    bool Refused = false;   // a patch or the conversion program was refused for its signature
    bool UndoAsked = false; // the user chose to undo the update after a failed patch
};

// For a question that offers to go back to State: when an earlier,
// interrupted run kept it, how far back it goes.
std::string HowFarBack(const SavedState& State);

// With WayBack, the home folder's state before the run, patches that ran
// are kept with it instead of deleted, and the question after a failed patch
// offers to undo the update; the conversion program is then skipped. The
// listing of the patch folder handles the messages through Pump. With Key,
// the maker's key of the home folder, only patches it signed run, each
// once, and the conversion program only when signed; null only where the
// home folder holds no key.
PatchOutcome RunPatches(const std::string& PatchDir, const std::string& HomeDir, StatusLog& Log,
                        RunQuestions& Questions, const RunPump& Pump, const TPatchKey* Key,
                        const SavedState* WayBack = nullptr);
