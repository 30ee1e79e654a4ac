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
    const bool skipRuns = Data[0] & 1;
    const size_t separatorCount = Data[1] % 8;
    if (Size < 2 + separatorCount)
        return 0;
    const std::string separators(reinterpret_cast<const char*>(Data + 2), separatorCount);
    std::string text(reinterpret_cast<const char*>(Data + 2 + separatorCount),
                     Size - 2 - separatorCount);

    const std::string input = text;
    std::string separator;
    std::string token;
    TakeToken(text, separators, skipRuns, separator, token);

    if (separator.empty()) {
        if (token != input || !text.empty())
            abort();
        return 0;
    }
    if (separator.size() != 1 || separators.find(separator[0]) == std::string::npos)
        abort();
    if (token.find_first_of(separators) != std::string::npos)
        abort(); // the cut is at the first separator
    const std::string joined = token + separator;
    if (input.compare(0, joined.size(), joined) != 0)
        abort();
    const std::string skipped = input.substr(joined.size(), input.size() - joined.size() - text.size());
    if (input.substr(input.size() - text.size()) != text)
        abort();
    if (!skipRuns && !skipped.empty())
        abort();
    if (skipped.find_first_not_of(separators) != std::string::npos)
        abort(); // only separators are skipped
    if (skipRuns && !text.empty() && separators.find(text[0]) != std::string::npos)
        abort(); // and all of the run is skipped
    return 0;
}
