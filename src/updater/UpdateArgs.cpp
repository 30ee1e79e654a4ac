#include "updater/UpdateArgs.h"

#include "text/FileNames.h"
#include "text/StringHelpers.h"
#include "tovrin/StartTovrin.h"
#include "updater/ExeNames.h"

#include <algorithm>
#include <string>

namespace {

const std::string kPoked = tovrin::Keyword(tovrin::Mode::Poked);
const std::string kRestart = tovrin::Keyword(tovrin::Mode::Restart);
const std::string kUninstall = tovrin::Keyword(tovrin::Mode::Uninstall);

// Keywords and an empty argument stay as they are: a lone "\" would name
// the root of the current drive.
std::string WithFinalBackslash(const std::string& Folder) {
    if (Folder.empty() || Folder.back() == '\\' || Folder.back() == '/' ||
        tovrin::StartsLikeKeyword(Folder))
        return Folder;
    return Folder + "\\";
}

const char kUsage[] = "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}\r"
                      "Options before MainExeName:  /SILENT  /VERYSILENT  /WAIT=seconds";

bool IsKeyword(const std::string& Argument) {
    return Argument == kPoked || Argument == kRestart || Argument == kUninstall;
}

std::string WithReason(const std::string& Reason) {
    return std::string(kUsage) + "\r\r" + Reason;
}

// A keyword is a mode or nothing: one misspelt, or given in one place of
// two, must never be taken for a relative folder named like it.
std::string KeywordMistake(const std::string& MainExeName, const std::string& PatchDir,
                           const std::string& Title) {
    const bool ExeUninstall = MainExeName == kUninstall;
    const bool PatchUninstall = PatchDir == kUninstall;
    if (ExeUninstall != PatchUninstall)
        return WithReason(kUninstall + " must be given as both MainExeName and PatchDir.");
    if (ExeUninstall && IsBlank(Title))
        return WithReason(kUninstall + " needs the application's title as MainWinTitle.");
    if (tovrin::StartsLikeKeyword(PatchDir) && !IsKeyword(PatchDir))
        return WithReason("PatchDir \"" + PatchDir + "\" is no mode keyword; the keywords are " +
                          kRestart + ", " + kPoked + " and " + kUninstall + ".");
    if (tovrin::StartsLikeKeyword(MainExeName) && !ExeUninstall)
        return WithReason("MainExeName must name a file inside HomeDir, not \"" + MainExeName +
                          "\".");
    return {};
}

std::string NotFullPath(const std::string& Name, const std::string& Given) {
    return std::string(kUsage) + "\r\r" + Name +
           " must be a full path, such as C:\\Program Files\\App\\, not \"" + Given + "\".";
}

// Whole seconds from 0 to tovrin::kLongestWaitSeconds, digits only; false
// for anything else.
bool ReadSeconds(const std::string& Text, unsigned& Seconds) {
    if (Text.empty() || Text.size() > 5 ||
        !std::all_of(Text.begin(), Text.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return false;
    Seconds = static_cast<unsigned>(std::stoul(Text));
    return Seconds <= static_cast<unsigned>(tovrin::kLongestWaitSeconds);
}

// Reads the options at the head of Arguments (after the program's name)
// into Args; the position of the first argument that is none. A mistake
// goes to Args.UsageError.
size_t ReadOptions(const std::vector<std::string>& Arguments, UpdateArgs& Args) {
    size_t Next = 1;
    bool WaitGiven = false;
    for (; Next < Arguments.size() && !Arguments[Next].empty() && Arguments[Next][0] == '/';
         ++Next) {
        const std::string& Option = Arguments[Next];
        const std::string Upper = UpperAscii(Option);
        Attendance Wanted = Args.Attended;
        if (Upper == "/SILENT") {
            Wanted = Attendance::Silent;
        } else if (Upper == "/VERYSILENT") {
            Wanted = Attendance::VerySilent;
        } else if (Upper.compare(0, 6, "/WAIT=") == 0) {
            if (!ReadSeconds(Option.substr(6), Args.WaitSeconds)) {
                Args.UsageError = WithReason("/WAIT needs whole seconds from 0 to " +
                                             std::to_string(tovrin::kLongestWaitSeconds) +
                                             ", such as /WAIT=300, not \"" + Option + "\".");
                return Next;
            }
            WaitGiven = true;
            continue;
        } else {
            Args.UsageError = WithReason("\"" + Option + "\" is no option.");
            return Next;
        }
        if (Args.Attended != Attendance::Attended && Args.Attended != Wanted) {
            Args.UsageError = WithReason("/SILENT and /VERYSILENT cannot be given together.");
            return Next;
        }
        Args.Attended = Wanted;
    }
    // Someone who answers the questions decides how long to wait.
    if (WaitGiven && Args.Attended == Attendance::Attended)
        Args.UsageError = WithReason("/WAIT goes with /SILENT or /VERYSILENT.");
    return Next;
}

} // namespace

std::string JoinParams(const std::vector<std::string>& Arguments, const std::string& Separator,
                       int FirstIndex) {
    std::string Joined;
    for (size_t I = static_cast<size_t>(std::max(FirstIndex, 0)); I < Arguments.size(); ++I)
        Joined += Arguments[I] + Separator;
    return Joined;
}

UpdateArgs ParseUpdateArgs(const std::vector<std::string>& AllArguments) {
    UpdateArgs Args;
    const size_t FirstArgument = ReadOptions(AllArguments, Args);
    if (!Args.UsageError.empty())
        return Args;
    // The four arguments and on, with the program's name before them as
    // ever.
    std::vector<std::string> Arguments;
    if (!AllArguments.empty()) {
        Arguments.push_back(AllArguments[0]);
        Arguments.insert(Arguments.end(), AllArguments.begin() + FirstArgument, AllArguments.end());
    }
    if (Arguments.size() < 5) {
        Args.UsageError = kUsage;
        return Args;
    }
    Args.MainExeName = Arguments[1];
    if (const std::string Mistake =
            KeywordMistake(Arguments[1], Arguments[2], TrimBlanks(JoinParams(Arguments, " ", 4)));
        !Mistake.empty()) {
        Args.UsageError = Mistake;
        return Args;
    }
    // The executable is moved and started: a name outside the home folder
    // would move and start someone else's file.
    if (!StaysInHomeFolder(Args.MainExeName)) {
        Args.UsageError = std::string(kUsage) +
                          "\r\rMainExeName must name a file inside HomeDir, not \"" +
                          Args.MainExeName + "\".";
        return Args;
    }
    // Folders are joined to file names as they are: "C:\App" and "X.exe"
    // must never make "C:\AppX.exe", a file beside the folder.
    Args.PatchDir = WithFinalBackslash(Arguments[2]);
    Args.HomeDir = WithFinalBackslash(Arguments[3]);
    Args.MainWinTitle = TrimBlanks(JoinParams(Arguments, " ", 4));
    // A relative folder depends on the folder Tovrin happens to start in:
    // files would be removed, moved and run somewhere else.
    // As given: "C:" names the current folder of drive C, and would pass
    // once its backslash is added.
    if (!tovrin::IsFullPath(Arguments[3])) {
        Args.UsageError = NotFullPath("HomeDir", Arguments[3]);
        return Args;
    }
    if (!IsKeyword(Args.PatchDir) && !tovrin::IsFullPath(Arguments[2])) {
        Args.UsageError = NotFullPath("PatchDir", Arguments[2]);
        return Args;
    }

    if (Args.PatchDir == kUninstall)
        Args.Mode = UpdateMode::Uninstall;
    else if (Args.PatchDir == kPoked)
        Args.Mode = UpdateMode::Poked;
    else if (Args.PatchDir == kRestart)
        Args.Mode = UpdateMode::Restart;
    return Args;
}
