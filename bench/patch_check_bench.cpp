// The signature check of one patch program, in process: reading the maker's
// key, opening the patch, hashing it and verifying its signature, as the
// patch step does. bench/patch_check_bench.sh compares it with sha256sum.
//   patch_check_bench KEY.pem PATCH RUNS
// Prints the fastest run in milliseconds, and whether the check passed.
#include "base/KernelHandles.h"
#include "updater/PatchSignature.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4)
        return 2;
    const int Runs = std::atoi(argv[3]);
    double Best = 1e300;
    bool Trusted = false;
    LARGE_INTEGER Frequency;
    QueryPerformanceFrequency(&Frequency);
    for (int Run = 0; Run < Runs; ++Run) {
        LARGE_INTEGER Start, End;
        QueryPerformanceCounter(&Start);
        const TPatchKey Key(argv[1]);
        FileHandle Held;
        Trusted = CheckSignedFile(Key, argv[2], SignedFileUse::Run, Held).Trusted;
        QueryPerformanceCounter(&End);
        const double Ms = static_cast<double>(End.QuadPart - Start.QuadPart) * 1000.0 /
                          static_cast<double>(Frequency.QuadPart);
        if (Ms < Best)
            Best = Ms;
    }
    std::printf("%.1f %s\n", Best, Trusted ? "trusted" : "refused");
    return Trusted ? 0 : 1;
}
