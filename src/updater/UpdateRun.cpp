// The update run: command line, hand-over of the executable, the mode's own
// step, and the relaunch.
#include "updater/UPStat.h"

#include "dialogs/MessageShortcuts.h"
#include "framework/ParamStr.h"
#include "framework/SystemInfo.h"
#include "launch/ProgramLauncher.h"
#include "text/StringHelpers.h"
#include "updater/HandOver.h"
#include "updater/PatchRun.h"
#include "updater/RunQueries.h"
#include "updater/Uninstall.h"
#include "updater/WindowWait.h"

#include <windows.h>

#include <cstdlib>

namespace {

const std::string kPoked = "\xABPOKED\xBB";
const std::string kRestart = "\xABRESTART\xBB";
const std::string kUninstall = "\xABUNINSTALL\xBB";

// How long the old version may hold its executable before the user is asked
// whether to keep waiting. TOVRIN_MOVE_PATIENCE_MS shortens it for tests.
unsigned MovePatience() {
    const char* setting = std::getenv("TOVRIN_MOVE_PATIENCE_MS");
    const long value = setting ? std::strtol(setting, nullptr, 10) : 0;
    return value > 0 ? static_cast<unsigned>(value) : 30000;
}

const char kUsage[] = "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}";

// Waiting helps only while the old version holds the file; any other
// refusal is the system's to explain, and only the user can put it right.
bool KeepTrying(const MoveRefusal& Refusal) {
    if (Refusal.HeldByAnother)
        return AskChoice("The running version has not let go of " + Refusal.Exe +
                             " yet. Keep waiting for it to close?",
                         "*Keep Waiting,Give Up", -1, -1) == 1;
    return AskChoice("The executable " + Refusal.Exe + " cannot be moved aside for the update: " +
                         SystemErrorText(Refusal.Error) + "\r\rTry again?",
                     "*Try Again,Give Up", -1, -1) == 1;
}

} // namespace

void TStatusForm::RunUpdate() {
    if (ParamCount() < 4) {
        ShowError(kUsage);
        Close();
        return;
    }
    const std::string mainExeName = ParamStr(1);
    // The executable is moved and started: a name outside the home folder
    // would move and start someone else's file.
    if (!StaysInHomeFolder(mainExeName)) {
        ShowError(std::string(kUsage) + "\r\rMainExeName must name a file inside HomeDir, not \"" +
                  mainExeName + "\".");
        Close();
        return;
    }
    const std::string patchDir = ParamStr(2);
    const std::string homeDir = ParamStr(3);
    const std::string title = TrimBlanks(JoinParams(" ", 4));

    if (patchDir == kUninstall && mainExeName == kUninstall && !IsBlank(title)) {
        RunUninstall(homeDir, title);
        Close();
        return;
    }

    WriteStatus("Waiting for running version to close...", false);
    // A blank caption would match every window that has none.
    const ProcessHandle oldVersion = IsBlank(title) ? ProcessHandle() : WaitWhileWindowOpen(title);
    WriteStatus("Done.", true);

    WriteStatus("Waiting for running version to terminate...", false);
    const HandOverFiles files = HandOverFilesFor(homeDir, mainExeName);
    ClearStalePrevious(files);
    if (!MoveExecutableAside(files, MovePatience(), KeepTrying, oldVersion.Get())) {
        // Nothing was touched: no patch runs and nothing is started.
        WriteStatus("Failed.", true);
        CloseUnlessAltHeld();
        return;
    }
    PutExecutableBack(files, LeftChars(patchDir, 1) != "\xAB");
    Sleep(2000);
    WriteStatus("Done.", true);

    if (patchDir == kPoked) {
        WriteStatus("Activating POKED version...", false);
        WriteStatus(ActivatePoked(files) ? "Done." : "Failed.", true);
    } else if (patchDir != kRestart) {
        RunPatches(patchDir, homeDir,
                   [this](const std::string& Text, bool EndLine) { WriteStatus(Text, EndLine); });
    }

    WriteStatus("Launching new version...", true);
    ProgramRequest relaunch;
    relaunch.FileName = mainExeName;
    relaunch.Folder = homeDir;
    RunProgram(relaunch);
    CloseUnlessAltHeld();
}

// Alt held down keeps the log on screen until the user closes it.
void TStatusForm::CloseUnlessAltHeld() {
    if (!KeyIsDown(VK_MENU))
        Close();
}
