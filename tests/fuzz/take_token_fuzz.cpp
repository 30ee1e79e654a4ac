// TakeToken on arbitrary texts and separator sets: no crash, no sanitizer
// report, and the pieces always give back the input.
#include "text/StringHelpers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2)
        return 0;
    const bool SkipRuns = Data[0] & 1;
    const size_t SeparatorCount = Data[1] % 8;
    if (Size < 2 + SeparatorCount)
        return 0;
    const std::string Separators(reinterpret_cast<const char*>(Data + 2), SeparatorCount);
    std::string Text(reinterpret_cast<const char*>(Data + 2 + SeparatorCount),
                     Size - 2 - SeparatorCount);

    const std::string Input = Text;
    std::string Separator;
    std::string Token;
    TakeToken(Text, Separators, SkipRuns, Separator, Token);

    if (Separator.empty()) {
        if (Token != Input || !Text.empty())
            abort();
        return 0;
    }
    if (Separator.size() != 1 || Separators.find(Separator[0]) == std::string::npos)
        abort();
    if (Token.find_first_of(Separators) != std::string::npos)
        abort(); // the cut is at the first separator
    const std::string Joined = Token + Separator;
    if (Input.compare(0, Joined.size(), Joined) != 0)
        abort();
    const std::string Skipped =
        Input.substr(Joined.size(), Input.size() - Joined.size() - Text.size());
    if (Input.substr(Input.size() - Text.size()) != Text)
        abort();
    if (!SkipRuns && !Skipped.empty())
        abort();
    if (Skipped.find_first_not_of(Separators) != std::string::npos)
        abort(); // only separators are skipped
    if (SkipRuns && !Text.empty() && Separators.find(Text[0]) != std::string::npos)
        abort(); // and all of the run is skipped
    return 0;
}
