#include "framework/ParamStr.h"

#include "text/CommandLine.h"

#include <windows.h>

std::vector<std::string> ParamList() {
    return SplitCommandLine(GetCommandLineA());
}
