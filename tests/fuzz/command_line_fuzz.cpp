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
    const std::string Line(reinterpret_cast<const char*>(Data), Size);
    const std::vector<std::string> Args = SplitCommandLine(Line);

    std::string Requoted;
    for (const std::string& Arg : Args) {
        if (Arg.empty() || Arg.find('"') != std::string::npos ||
            Arg.find('\0') != std::string::npos)
            abort();
        Requoted += "\"" + Arg + "\" ";
    }
    if (SplitCommandLine(Requoted) != Args)
        abort();
    return 0;
}
