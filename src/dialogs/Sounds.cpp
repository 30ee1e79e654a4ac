/*
 * Plays short tone patterns and a system sound. The pattern functions pass their steps to
 * PlayPattern, which has PlayTone block the calling thread for one step after another. Both kinds
 * of sound go through replaceable functions in one shared static, and an empty slot means the
 * Windows call is used.
 */
#include "dialogs/Sounds.h"

#include <utility>

namespace {

struct SoundCalls {
    ToneFunction Tone;
    SystemSoundFunction SystemSound;
};

SoundCalls& Calls() {
    static SoundCalls Instance;
    return Instance;
}

double MillisecondsSince(const LARGE_INTEGER& Start) {
    LARGE_INTEGER Now, Frequency;
    QueryPerformanceCounter(&Now);
    QueryPerformanceFrequency(&Frequency);
    return static_cast<double>(Now.QuadPart - Start.QuadPart) * 1000.0 /
           static_cast<double>(Frequency.QuadPart);
}

struct Tone {
    DWORD Frequency;
    DWORD Duration;
};

template <std::size_t N> void PlayPattern(const Tone (&Steps)[N]) {
    for (const Tone& Step : Steps)
        PlayTone(Step.Frequency, Step.Duration);
}

} // namespace

void PlayTone(DWORD Frequency, DWORD Duration) {
    LARGE_INTEGER Start;
    // Read before the tone call, so the time that call blocks counts towards Duration: if a 156 ms
    // tone returns after 0.5 ms, the wait is 155 + 1 ms. The added 1 keeps a remainder below 1 ms
    // from becoming Sleep(0) and spinning.
    QueryPerformanceCounter(&Start);
    if (Calls().Tone)
        Calls().Tone(Frequency, Duration);
    else
        Beep(Frequency, Duration);
    // Without a speaker (and under Wine) Beep returns at once; the pattern
    // must keep its rhythm and its length all the same.
    for (double Spent = MillisecondsSince(Start); Spent < Duration;
         Spent = MillisecondsSince(Start))
        Sleep(static_cast<DWORD>(Duration - Spent) + 1);
}

void InfoBeep() {
    PlayPattern({{800, 156}});
}

void ErrorBeep() {
    PlayPattern({{800, 52}, {32767, 40}, {400, 104}});
}

void SevereBeep() {
    // Holds the caller for 52 + 40 + 104 + 40 + 400 = 636 ms.
    PlayPattern({{800, 52}, {32767, 40}, {400, 104}, {32767, 40}, {80, 400}});
}

void ExclamationBeep() {
    if (Calls().SystemSound)
        Calls().SystemSound(MB_ICONEXCLAMATION);
    else
        MessageBeep(MB_ICONEXCLAMATION);
}

ToneFunction ReplaceToneFunction(ToneFunction Tone) {
    return std::exchange(Calls().Tone, std::move(Tone));
}

SystemSoundFunction ReplaceSystemSoundFunction(SystemSoundFunction Sound) {
    return std::exchange(Calls().SystemSound, std::move(Sound));
}
