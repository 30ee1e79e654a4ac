#pragma once
// The patch step of an update: every patch program of the patch folder,
// oldest first, then the home folder's conversion program.

#include "updater/RunQuestions.h"
#include "updater/StatusLog.h"

#include <string>

constexpr char kPatchMask[] = "??Patch*.exe";

// What became of the patch step, beyond its log.
struct PatchOutcome {
    bool Failed = false;  // a patch ended with another code than 0, or did not start
    bool Refused = false; // a patch or the conversion program was refused for its signature
};

PatchOutcome RunPatches(const std::string& PatchDir, const std::string& HomeDir, StatusLog& Log,
                        RunQuestions& Questions);
