#pragma once
// The uninstall run: after a confirmation, the application's home folder,
// its shortcuts and its uninstall registration go.

#include "updater/RunPump.h"
#include "updater/RunQuestions.h"

#include <string>

constexpr char kUninstallRoot[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

std::string UninstallConfirmation(const std::string& Title);

// The uninstall run, the removal handling the messages through Pump;
// Tovrin's exit code for it (tovrin::ExitCode).
int RunUninstall(const std::string& HomeDir, const std::string& Title, RunQuestions& Questions,
                 const RunPump& Pump);
