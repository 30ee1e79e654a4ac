#pragma once
// The sounds played before messages. Each tone plays to its end before the
// next one starts, so a pattern always lasts the sum of its durations.

#include <windows.h>

#include <functional>

void InfoBeep();
void ErrorBeep();
void SevereBeep();
// The system's exclamation sound; it does not wait for the sound's end.
void ExclamationBeep();

// Plays one tone and waits out whatever the tone call did not.
void PlayTone(DWORD Frequency, DWORD Duration);

// The calls that make the sounds: Beep and MessageBeep unless replaced.
// Tests put recorders in their place; each Replace returns the previous one
// (an empty function puts the system's call back).
using ToneFunction = std::function<void(DWORD Frequency, DWORD Duration)>;
using SystemSoundFunction = std::function<void(UINT Type)>;
ToneFunction ReplaceToneFunction(ToneFunction Tone);
SystemSoundFunction ReplaceSystemSoundFunction(SystemSoundFunction Sound);
