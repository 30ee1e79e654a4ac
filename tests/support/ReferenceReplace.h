#pragma once
// Plain left-to-right replace-all, the behaviour ReplaceAll must match: the
// tests, the fuzzer and the benchmark's baseline all compare against it.

#include <string>

inline std::string ReferenceReplaceAll(const std::string& Source, const std::string& Pattern,
                                       const std::string& Replacement) {
    std::string Out;
    std::size_t Pos = 0;
    for (std::size_t Hit; (Hit = Source.find(Pattern, Pos)) != std::string::npos;
         Pos = Hit + Pattern.size()) {
        Out.append(Source, Pos, Hit - Pos);
        Out += Replacement;
    }
    Out.append(Source, Pos, std::string::npos);
    return Out;
}
