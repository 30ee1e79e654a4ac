// ReplaceAll and RemoveChars against plain reference loops on arbitrary
// texts, patterns and replacements.
#include "support/ReferenceReplace.h"
#include "text/TextReplace.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Chars is a set, not a sequence: a byte of Text found anywhere in it is dropped, and an empty set
// drops nothing.
std::string ReferenceRemoveChars(const std::string& Chars, const std::string& Text) {
    std::string Out;
    for (const char C : Text) {
        if (Chars.find(C) == std::string::npos) {
            Out += C;
        }
    }
    return Out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzedDataProvider Input(Data, Size);
    const std::string Pattern = Input.ConsumeRandomLengthString(16);
    const std::string Replacement = Input.ConsumeRandomLengthString(32);
    const std::string Source = Input.ConsumeRemainingBytesAsString();

    // Pattern serves as the set here, ahead of the empty-pattern branch, so that the empty set is
    // tested too.
    if (ReferenceRemoveChars(Pattern, Source) != RemoveChars(Pattern, Source)) {
        abort();
    }
    if (Pattern.empty()) {
        bool Raised = false;
        try {
            if (!ReplaceAll(Source, Pattern, Replacement).empty()) {
                abort();
            }
        } catch (const BufferLenError&) {
            Raised = true;
        }
        // Only an empty source gets through without the guard error.
        if (Raised == Source.empty()) {
            // Either an empty source raised, or a source such as "ab" came back empty without
            // raising (false == false).
            abort();
        }
        return 0;
    }
    // No catch here: a BufferLenError for a non-empty pattern leaves the function and ends the run
    // as a crash.
    if (ReplaceAll(Source, Pattern, Replacement) !=
        ReferenceReplaceAll(Source, Pattern, Replacement)) {
        abort();
    }
    return 0;
}
