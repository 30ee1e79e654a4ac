#pragma once
// The update run's arguments, read once from the command line:
//   Tovrin  [/SILENT | /VERYSILENT]  [/WAIT=seconds]  MainExeName  PatchDir  HomeDir
//   MainWinTitle...
// Options come first and begin with "/", case ignored; a MainExeName never
// does, being relative to the home folder.

#include <string>
#include <vector>

// What the run does, by the keywords that take PatchDir's place (and
// MainExeName's, to uninstall): «RESTART», «POKED», «UNINSTALL», their angle
// quotes U+00AB and U+00BB in UTF-8 as ParamList gives them, on every code
// page.
enum class UpdateMode {
    Patches,   // any other PatchDir: the hand-over, then the patch folder's patches
    Restart,   // «RESTART»: the hand-over alone
    Poked,     // «POKED»: the hand-over, then the «POKED» build in place
    Uninstall, // «UNINSTALL» as both names, with a title that is not blank
};

// Whether someone is there to answer the run's questions.
enum class Attendance {
    Attended,   // every question and message waits for the user
    Silent,     // /SILENT: the windows show, nothing waits for anyone
    VerySilent, // /VERYSILENT: no window and no sound at all
};

// How long an unattended run waits for the application's window and
// process and for a held executable, unless /WAIT says otherwise.
// The longest is tovrin::kLongestWaitSeconds.
constexpr unsigned kUnattendedWaitSeconds = 300;

struct UpdateArgs {
    std::string MainExeName; // the executable, relative to HomeDir
    std::string PatchDir;    // the patch folder, or the keyword as given
    std::string HomeDir;
    // Arguments 4 and on joined by single blanks, trimmed of blanks and
    // control characters.
    std::string MainWinTitle;
    UpdateMode Mode = UpdateMode::Patches;
    Attendance Attended = Attendance::Attended;
    // The bound of the waits of an unattended run; unused when attended.
    unsigned WaitSeconds = kUnattendedWaitSeconds;
    // What the user is shown instead of a run when the arguments cannot be
    // used; empty when they can.
    std::string UsageError;
};

// Arguments as SplitCommandLine gives them, the program's name first.
UpdateArgs ParseUpdateArgs(const std::vector<std::string>& Arguments);

// Every argument from FirstIndex to the last, each followed by Separator
// (the last one too); empty when FirstIndex is beyond the last.
std::string JoinParams(const std::vector<std::string>& Arguments, const std::string& Separator,
                       int FirstIndex);
