// ReplaceAll against a std::string find-and-append loop on a 10 MB text, for
// a short and a long pattern. Prints each time and the ratio
// ReplaceAll / baseline (below 1: ReplaceAll is faster).
#include "text/TextReplace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

std::string FindAndAppend(const std::string& Source, const std::string& Pattern,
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

// Words of lower-case letters, with the pattern planted about every
// Spacing bytes.
std::string MakeText(std::size_t Size, const std::string& Pattern, std::size_t Spacing) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> letter(0, 25);
    std::uniform_int_distribution<int> wordLength(1, 9);
    std::string text;
    text.reserve(Size + Spacing);
    std::size_t nextPlant = Spacing;
    while (text.size() < Size) {
        for (int n = wordLength(rng); n > 0; --n) {
            text += static_cast<char>('a' + letter(rng));
        }
        text += ' ';
        if (text.size() >= nextPlant) {
            text += Pattern;
            nextPlant += Spacing;
        }
    }
    text.resize(Size);
    return text;
}

template <typename F> double BestSeconds(int Runs, F&& Run) {
    double best = 1e30;
    for (int i = 0; i < Runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void Compare(const char* Label, const std::string& Pattern, const std::string& Replacement,
             std::size_t Spacing) {
    const std::string text = MakeText(10 * 1024 * 1024, Pattern, Spacing);
    if (ReplaceAll(text, Pattern, Replacement) != FindAndAppend(text, Pattern, Replacement)) {
        std::fprintf(stderr, "%s: results differ\n", Label);
        std::exit(1);
    }
    std::size_t sink = 0;
    const double baseline =
        BestSeconds(7, [&] { sink += FindAndAppend(text, Pattern, Replacement).size(); });
    const double ours =
        BestSeconds(7, [&] { sink += ReplaceAll(text, Pattern, Replacement).size(); });
    std::printf("%-28s baseline %8.2f ms  ReplaceAll %8.2f ms  ratio %.2f  (%zu)\n", Label,
                baseline * 1e3, ours * 1e3, ours / baseline, sink % 10);
}

} // namespace

int main() {
    Compare("short pattern \"qz\"", "qz", "<>", 1000);
    Compare("short pattern \",\" (dense)", ",", "\",\"", 16);
    Compare("long pattern (32 bytes)", "the quick brown fox jumps over!!", "X", 1000);
    return 0;
}
