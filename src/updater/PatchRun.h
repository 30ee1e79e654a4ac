#pragma once
// The patch step of an update: every patch program of the patch folder,
// oldest first, then the home folder's conversion program.

#include "updater/StatusLog.h"

#include <string>

constexpr char kPatchMask[] = "??Patch*.exe";

void RunPatches(const std::string& PatchDir, const std::string& HomeDir, StatusLog& Log);
