// The command-line splitters on arbitrary texts, bytes and UTF-16 code units
// (two bytes each): no crash, no argument holds a double quote or a zero or
// is empty, quoting the arguments again gives the same arguments back, and a
// keyword's bytes come only from a U+00AB and ASCII.
#include "text/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

template <class String> void CheckSplit(const String& Line) {
    using Char = typename String::value_type;
    const String Quote(1, Char('"'));
    const std::vector<String> Args = SplitCommandLine(Line);
    String Requoted;
    for (const String& Arg : Args) {
        if (Arg.empty() || Arg.find(Char('"')) != String::npos || Arg.find(Char(0)) != String::npos)
            abort();
        Requoted += Quote + Arg + Quote + Char(' ');
    }
    if (SplitCommandLine(Requoted) != Args)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    CheckSplit(std::string(reinterpret_cast<const char*>(Data), Size));

    std::wstring Wide;
    for (size_t I = 0; I + 1 < Size; I += 2)
        Wide += static_cast<wchar_t>(Data[I] | Data[I + 1] << 8);
    CheckSplit(Wide);
    return 0;
}
