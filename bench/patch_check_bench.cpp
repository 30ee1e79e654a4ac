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
    const int runs = std::atoi(argv[3]);
    double best = 1e300;
    bool trusted = false;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int run = 0; run < runs; ++run) {
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        const TPatchKey key(argv[1]);
        FileHandle held;
        trusted = CheckPatch(key, argv[2], held).Trusted;
        QueryPerformanceCounter(&end);
        const double ms = static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                          static_cast<double>(frequency.QuadPart);
        if (ms < best)
            best = ms;
    }
    std::printf("%.1f %s\n", best, trusted ? "trusted" : "refused");
    return trusted ? 0 : 1;
}
