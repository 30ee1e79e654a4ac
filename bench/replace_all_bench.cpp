// ReplaceAll against a std::string find-and-append loop on a 10 MB text, for
// a short and a long pattern. Prints each time and the ratio
// ReplaceAll / baseline (below 1: ReplaceAll is faster).
#include "support/ReferenceReplace.h"
#include "text/TextReplace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// Words of lower-case letters, with the pattern planted about every
// Spacing bytes.
std::string MakeText(std::size_t Size, const std::string& Pattern, std::size_t Spacing) {
    // The fixed seed gives the same text on every run of the same build.
    std::mt19937 Rng(42);
    std::uniform_int_distribution<int> Letter(0, 25);
    std::uniform_int_distribution<int> WordLength(1, 9);
    std::string Text;
    // The loop can overshoot Size by a last word, its space and a pattern; the extra room avoids a
    // reallocation for that.
    Text.reserve(Size + Spacing);
    std::size_t NextPlant = Spacing;
    while (Text.size() < Size) {
        for (int N = WordLength(Rng); N > 0; --N) {
            Text += static_cast<char>('a' + Letter(Rng));
        }
        Text += ' ';
        if (Text.size() >= NextPlant) {
            Text += Pattern;
            // The mark moves on from the previous mark, not from where the pattern landed, so the
            // lateness of single plants does not add up: with 1000, the marks stay at 1000, 2000,
            // 3000.
            NextPlant += Spacing;
        }
    }
    Text.resize(Size);
    return Text;
}

// Takes the fastest run, since interruptions by other programs only add time.
template <typename F> double BestSeconds(int Runs, F&& Run) {
    double Best = 1e30;
    for (int I = 0; I < Runs; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        Run();
        const std::chrono::duration<double> Took = std::chrono::steady_clock::now() - Start;
        Best = std::min(Best, Took.count());
    }
    return Best;
}

void Compare(const char* Label, const std::string& Pattern, const std::string& Replacement,
             std::size_t Spacing) {
    const std::string Text = MakeText(10 * 1024 * 1024, Pattern, Spacing);
    // Checked before timing, so no figures are printed for a wrong result.
    if (ReplaceAll(Text, Pattern, Replacement) != ReferenceReplaceAll(Text, Pattern, Replacement)) {
        std::fprintf(stderr, "%s: results differ\n", Label);
        std::exit(1);
    }
    // Adding up the result sizes and printing a digit of the sum keeps the timed calls from being
    // optimised away.
    std::size_t Sink = 0;
    const double Baseline =
        BestSeconds(7, [&] { Sink += ReferenceReplaceAll(Text, Pattern, Replacement).size(); });
    const double Ours =
        BestSeconds(7, [&] { Sink += ReplaceAll(Text, Pattern, Replacement).size(); });
    std::printf("%-28s baseline %8.2f ms  ReplaceAll %8.2f ms  ratio %.2f  (%zu)\n", Label,
                Baseline * 1e3, Ours * 1e3, Ours / Baseline, Sink % 10);
}

} // namespace

int main() {
    Compare("short pattern \"qz\"", "qz", "<>", 1000);
    // The replacement grows each match from 1 byte to 3 and contains the pattern itself, so
    // inserted text must not be searched again.
    Compare("short pattern \",\" (dense)", ",", "\",\"", 16);
    Compare("long pattern (32 bytes)", "the quick brown fox jumps over!!", "X", 1000);
    return 0;
}
