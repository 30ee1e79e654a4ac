#pragma once
// Timing and the report of a distribution, shared by the Windows benchmarks.

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <vector>

// Milliseconds on the performance counter.
inline double NowMs() {
    LARGE_INTEGER Frequency;
    LARGE_INTEGER Counter;
    QueryPerformanceFrequency(&Frequency);
    QueryPerformanceCounter(&Counter);
    return 1000.0 * static_cast<double>(Counter.QuadPart) / static_cast<double>(Frequency.QuadPart);
}

// Seconds since StartMs, a reading of NowMs().
inline double SecondsSince(double StartMs) {
    return (NowMs() - StartMs) / 1000.0;
}

inline double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const std::size_t N = Values.size();
    return N % 2 ? Values[N / 2] : (Values[N / 2 - 1] + Values[N / 2]) / 2;
}

// One line: median, range and every value, with Decimals places.
inline void Report(const char* What, std::vector<double> Values, int Decimals) {
    std::sort(Values.begin(), Values.end());
    std::printf("%s: median %.*f ms, min %.*f, max %.*f; all:", What, Decimals, Median(Values),
                Decimals, Values.front(), Decimals, Values.back());
    for (double Value : Values)
        std::printf(" %.*f", Decimals, Value);
    std::printf("\n");
}
