#pragma once
// The patch step of an update: every patch program of the patch folder,
// oldest first, then the home folder's conversion program.

#include <functional>
#include <string>

using StatusWriter = std::function<void(const std::string& Text, bool EndLine)>;

constexpr char kPatchMask[] = "??Patch*.exe";

void RunPatches(const std::string& PatchDir, const std::string& HomeDir,
                const StatusWriter& WriteStatus);
