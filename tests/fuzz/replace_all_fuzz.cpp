// ReplaceAll and RemoveChars against plain reference loops on arbitrary
// texts, patterns and replacements.
#include "text/TextReplace.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string ReferenceReplaceAll(const std::string& Source, const std::string& Pattern,
                                const std::string& Replacement) {
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = Source.find(Pattern, pos)) != std::string::npos;
         pos = hit + Pattern.size()) {
        out.append(Source, pos, hit - pos);
        out += Replacement;
    }
    out.append(Source, pos, std::string::npos);
    return out;
}

std::string ReferenceRemoveChars(const std::string& Chars, const std::string& Text) {
    std::string out;
    for (const char c : Text) {
        if (Chars.find(c) == std::string::npos) {
            out += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const std::string pattern = input.ConsumeRandomLengthString(16);
    const std::string replacement = input.ConsumeRandomLengthString(32);
    const std::string source = input.ConsumeRemainingBytesAsString();

    if (ReferenceRemoveChars(pattern, source) != RemoveChars(pattern, source)) {
        abort();
    }
    if (pattern.empty()) {
        bool raised = false;
        try {
            if (!ReplaceAll(source, pattern, replacement).empty()) {
                abort();
            }
        } catch (const BufferLenError&) {
            raised = true;
        }
        // Only an empty source gets through without the guard error.
        if (raised == source.empty()) {
            abort();
        }
        return 0;
    }
    if (ReplaceAll(source, pattern, replacement) !=
        ReferenceReplaceAll(source, pattern, replacement)) {
        abort();
    }
    return 0;
}
