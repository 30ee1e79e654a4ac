#include "updater/UpdateArgs.h"

#include "text/StringHelpers.h"
#include "updater/ExeNames.h"

#include <algorithm>

namespace {

const std::string kPoked = "\xABPOKED\xBB";
const std::string kRestart = "\xABRESTART\xBB";
const std::string kUninstall = "\xABUNINSTALL\xBB";

const char kUsage[] = "Usage:  Tovrin  {MainExeName}  {PatchDir}  {HomeDir}  {MainWinTitle}";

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
    // The executable is moved and started: a name outside the home folder
    // would move and start someone else's file.
    if (!StaysInHomeFolder(Args.MainExeName)) {
        Args.UsageError = std::string(kUsage) +
                          "\r\rMainExeName must name a file inside HomeDir, not \"" +
                          Args.MainExeName + "\".";
        return Args;
    }
    Args.PatchDir = Arguments[2];
    Args.HomeDir = Arguments[3];
    Args.MainWinTitle = TrimBlanks(JoinParams(Arguments, " ", 4));

    if (Args.PatchDir == kUninstall && Args.MainExeName == kUninstall &&
        !IsBlank(Args.MainWinTitle))
        Args.Mode = UpdateMode::Uninstall;
    else if (Args.PatchDir == kPoked)
        Args.Mode = UpdateMode::Poked;
    else if (Args.PatchDir == kRestart)
        Args.Mode = UpdateMode::Restart;
    return Args;
}
