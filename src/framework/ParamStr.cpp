/*
 * Takes the whole command line from Windows and converts each split argument to UTF-8, keeping the
 * order.
 */
#include "framework/ParamStr.h"

#include "base/WideText.h"
#include "text/CommandLine.h"

#include <windows.h>

std::vector<std::string> ParamList() {
    std::vector<std::string> Arguments;
    for (const std::wstring& Argument : SplitCommandLine(std::wstring(GetCommandLineW())))
        Arguments.push_back(Utf8(Argument));
    return Arguments;
}
