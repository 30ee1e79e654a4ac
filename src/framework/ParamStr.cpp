#include "framework/ParamStr.h"

#include "text/CommandLine.h"

#include <windows.h>

#include <vector>

namespace {

std::vector<std::string> Arguments() { return SplitCommandLine(GetCommandLineA()); }

} // namespace

int ParamCount() {
    const size_t count = Arguments().size();
    return count == 0 ? 0 : static_cast<int>(count - 1);
}

std::string ParamStr(int Index) {
    const std::vector<std::string> arguments = Arguments();
    if (Index < 0 || static_cast<size_t>(Index) >= arguments.size())
        return {};
    return arguments[static_cast<size_t>(Index)];
}
