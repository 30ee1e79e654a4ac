#pragma once
// Timing and the report of a distribution, shared by the Windows benchmarks.

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

// Milliseconds on the performance counter.
inline double NowMs() {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const std::size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// One line: median, range and every value, with Decimals places.
inline void Report(const char* What, std::vector<double> Values, int Decimals) {
    std::sort(Values.begin(), Values.end());
    std::printf("%s: median %.*f ms, min %.*f, max %.*f; all:", What, Decimals, Median(Values),
                Decimals, Values.front(), Decimals, Values.back());
    for (double value : Values)
        std::printf(" %.*f", Decimals, value);
    std::printf("\n");
}
