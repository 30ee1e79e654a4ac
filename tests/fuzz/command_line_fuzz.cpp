// The command-line splitter on arbitrary texts: no crash, no argument holds
// a double quote or is empty, and quoting the arguments again gives the same
// arguments back.
#include "text/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string line(reinterpret_cast<const char*>(Data), Size);
    const std::vector<std::string> args = SplitCommandLine(line);

    std::string requoted;
    for (const std::string& arg : args) {
        if (arg.empty() || arg.find('"') != std::string::npos || arg.find('\0') != std::string::npos)
            abort();
        requoted += "\"" + arg + "\" ";
    }
    if (SplitCommandLine(requoted) != args)
        abort();
    return 0;
}
