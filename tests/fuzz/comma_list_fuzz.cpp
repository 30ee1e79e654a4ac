// Button lists through QuoteCommaList and SplitCommaText. Any list: no crash,
// and the quoted list stays within its bound. A list without double quotes
// comes back as its comma-separated fields, blanks inside kept (squeezing
// drops only the spaces that end a field). A list of plain and quoted entries
// comes back as the entries meant.
#include "text/CommaList.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Entries = std::vector<std::string>;

void CheckAnyList(const std::string& List, bool Squeeze) {
    const std::string Quoted = QuoteCommaList(List, Squeeze);
    if (Quoted.size() > 3 * (List.size() + 1) + 1) {
        abort();
    }
    const Entries Entries = SplitCommaText(Quoted);
    if (Entries.size() > Quoted.size() + 1) {
        abort();
    }
}

void CheckPlainList(const std::string& List, bool Squeeze) {
    if (List.find('"') != std::string::npos || List.find('\0') != std::string::npos) {
        return;
    }
    Entries Fields;
    std::size_t Start = 0;
    for (std::size_t I = 0; I <= List.size(); ++I) {
        if (I == List.size() || List[I] == ',') {
            Fields.push_back(List.substr(Start, I - Start));
            Start = I + 1;
        }
    }
    // An empty list has no field, and a trailing comma closes the last one
    // rather than opening another.
    if (List.empty() || List.back() == ',') {
        Fields.pop_back();
    }
    if (Squeeze) {
        for (std::string& Field : Fields) {
            Field.erase(Field.find_last_not_of(' ') + 1);
        }
    }
    if (SplitCommaText(QuoteCommaList(List, Squeeze)) != Fields) {
        abort();
    }
}

// Builds a well-formed list from the input: plain entries hold no double
// quote, comma or null; quoted entries double their quotes and may have
// white space around them.
void CheckWrittenList(FuzzedDataProvider& Input) {
    static const char kBlanks[] = {'\t', '\n', '\f', '\r', ' '};
    std::string List;
    Entries Expected;
    const int Count = Input.ConsumeIntegralInRange(1, 8);
    for (int I = 0; I < Count; ++I) {
        std::string Content = Input.ConsumeRandomLengthString(12);
        std::string Written;
        if (Input.ConsumeBool()) {
            Content.erase(std::remove(Content.begin(), Content.end(), '\0'), Content.end());
            Written = "\"";
            for (const char C : Content) {
                Written += C == '"' ? std::string("\"\"") : std::string(1, C);
            }
            Written += '"';
            for (int K = Input.ConsumeIntegralInRange(0, 2); K > 0; --K) {
                Written.insert(0, 1, kBlanks[Input.ConsumeIntegralInRange(0, 4)]);
            }
            for (int K = Input.ConsumeIntegralInRange(0, 2); K > 0; --K) {
                Written += kBlanks[Input.ConsumeIntegralInRange(0, 4)];
            }
        } else {
            std::string Plain;
            for (const char C : Content) {
                if (C != '"' && C != ',' && C != '\0') {
                    Plain += C;
                }
            }
            Content = Written = Plain;
        }
        List += (I > 0 ? "," : "") + Written;
        Expected.push_back(Content);
    }
    if (List.empty() || List.back() == ',') {
        Expected.pop_back();
    }
    if (SplitCommaText(QuoteCommaList(List, false)) != Expected) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzedDataProvider Input(Data, Size);
    if (Input.ConsumeBool()) {
        CheckWrittenList(Input);
        return 0;
    }
    const bool Squeeze = Input.ConsumeBool();
    const std::string List = Input.ConsumeRemainingBytesAsString();
    CheckAnyList(List, Squeeze);
    CheckPlainList(List, Squeeze);
    return 0;
}
