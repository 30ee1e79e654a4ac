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
    const std::string quoted = QuoteCommaList(List, Squeeze);
    if (quoted.size() > 3 * (List.size() + 1) + 1) {
        abort();
    }
    const Entries entries = SplitCommaText(quoted);
    if (entries.size() > quoted.size() + 1) {
        abort();
    }
}

void CheckPlainList(const std::string& List, bool Squeeze) {
    if (List.find('"') != std::string::npos || List.find('\0') != std::string::npos) {
        return;
    }
    Entries fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= List.size(); ++i) {
        if (i == List.size() || List[i] == ',') {
            fields.push_back(List.substr(start, i - start));
            start = i + 1;
        }
    }
    // An empty list has no field, and a trailing comma closes the last one
    // rather than opening another.
    if (List.empty() || List.back() == ',') {
        fields.pop_back();
    }
    if (Squeeze) {
        for (std::string& field : fields) {
            field.erase(field.find_last_not_of(' ') + 1);
        }
    }
    if (SplitCommaText(QuoteCommaList(List, Squeeze)) != fields) {
        abort();
    }
}

// Builds a well-formed list from the input: plain entries hold no double
// quote, comma or null; quoted entries double their quotes and may have
// white space around them.
void CheckWrittenList(FuzzedDataProvider& Input) {
    static const char kWhite[] = {'\t', '\n', '\f', '\r', ' '};
    std::string list;
    Entries expected;
    const int count = Input.ConsumeIntegralInRange(1, 8);
    for (int i = 0; i < count; ++i) {
        std::string content = Input.ConsumeRandomLengthString(12);
        std::string written;
        if (Input.ConsumeBool()) {
            content.erase(std::remove(content.begin(), content.end(), '\0'), content.end());
            written = "\"";
            for (const char c : content) {
                written += c == '"' ? std::string("\"\"") : std::string(1, c);
            }
            written += '"';
            for (int k = Input.ConsumeIntegralInRange(0, 2); k > 0; --k) {
                written.insert(0, 1, kWhite[Input.ConsumeIntegralInRange(0, 4)]);
            }
            for (int k = Input.ConsumeIntegralInRange(0, 2); k > 0; --k) {
                written += kWhite[Input.ConsumeIntegralInRange(0, 4)];
            }
        } else {
            std::string plain;
            for (const char c : content) {
                if (c != '"' && c != ',' && c != '\0') {
                    plain += c;
                }
            }
            content = written = plain;
        }
        list += (i > 0 ? "," : "") + written;
        expected.push_back(content);
    }
    if (list.empty() || list.back() == ',') {
        expected.pop_back();
    }
    if (SplitCommaText(QuoteCommaList(list, false)) != expected) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzedDataProvider input(Data, Size);
    if (input.ConsumeBool()) {
        CheckWrittenList(input);
        return 0;
    }
    const bool squeeze = input.ConsumeBool();
    const std::string list = input.ConsumeRemainingBytesAsString();
    CheckAnyList(list, squeeze);
    CheckPlainList(list, squeeze);
    return 0;
}
