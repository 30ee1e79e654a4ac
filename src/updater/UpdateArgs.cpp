#include "updater/UpdateArgs.h"

#include "text/FileNames.h"
#include "text/StringHelpers.h"
#include "tovrin/StartTovrin.h"
#include "updater/ExeNames.h"

#include <algorithm>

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

const char kUsage[] = "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}";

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

} // namespace

std::string JoinParams(const std::vector<std::string>& Arguments, const std::string& Separator,
                       int FirstIndex) {
    std::string Joined;
    for (size_t I = static_cast<size_t>(std::max(FirstIndex, 0)); I < Arguments.size(); ++I)
        Joined += Arguments[I] + Separator;
    return Joined;
}

UpdateArgs ParseUpdateArgs(const std::vector<std::string>& Arguments) {
    UpdateArgs Args;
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
