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
    std::string joined;
    for (size_t i = static_cast<size_t>(std::max(FirstIndex, 0)); i < Arguments.size(); ++i)
        joined += Arguments[i] + Separator;
    return joined;
}

UpdateArgs ParseUpdateArgs(const std::vector<std::string>& Arguments) {
    UpdateArgs args;
    if (Arguments.size() < 5) {
        args.UsageError = kUsage;
        return args;
    }
    args.MainExeName = Arguments[1];
    // The executable is moved and started: a name outside the home folder
    // would move and start someone else's file.
    if (!StaysInHomeFolder(args.MainExeName)) {
        args.UsageError = std::string(kUsage) +
                          "\r\rMainExeName must name a file inside HomeDir, not \"" +
                          args.MainExeName + "\".";
        return args;
    }
    args.PatchDir = Arguments[2];
    args.HomeDir = Arguments[3];
    args.MainWinTitle = TrimBlanks(JoinParams(Arguments, " ", 4));

    if (args.PatchDir == kUninstall && args.MainExeName == kUninstall &&
        !IsBlank(args.MainWinTitle))
        args.Mode = UpdateMode::Uninstall;
    else if (args.PatchDir == kPoked)
        args.Mode = UpdateMode::Poked;
    else if (args.PatchDir == kRestart)
        args.Mode = UpdateMode::Restart;
    return args;
}
