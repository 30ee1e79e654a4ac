#pragma once
// The new version's first seconds: whether it started well, so that a
// version that breaks at start can be put back.

#include "updater/RunPump.h"

#include <windows.h>

#include <string>

struct StartVerdict {
    bool StartedWell = true;
    std::string Problem; // why not, for the user: "it ended with code 3"
};

// Watches Process, the new version started just now, for at most CheckMs
// milliseconds, handling the windows' messages through Pump meanwhile. It started well
// when it still runs then, or ended with code 0, or showed a window (it
// became idle for input, or a top-level window has Title): the watch ends
// as soon as it has. It is broken when it ends with another code before
// showing a window.
StartVerdict WatchNewVersion(HANDLE Process, const std::string& Title, unsigned CheckMs,
                             const RunPump& Pump);
