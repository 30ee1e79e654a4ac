#pragma once
// The caller's pump during a long file operation (a listing, a removal, a
// save or a restore), so that the program's windows stay responsive: called
// at the first tick and then whenever 10 ms have passed since the last call.
// Not on every entry: looking at an empty message queue costs more than
// reading an entry or copying a small file (about 26 us an entry under
// Wine), and a hundred passes a second keep the windows just as responsive.

#include <windows.h>

#include <functional>

class PumpThrottle {
  public:
    // Pump may be empty; it must outlive the throttle.
    explicit PumpThrottle(const std::function<void()>& Pump)
        : FPump(Pump), FPumpedAt(GetTickCount() - kEveryMs) {}

    void Tick() {
        if (FPump && GetTickCount() - FPumpedAt >= kEveryMs) {
            FPump();
            FPumpedAt = GetTickCount();
        }
    }
    const std::function<void()>& Pump() const { return FPump; }

  private:
    static constexpr DWORD kEveryMs = 10;
    const std::function<void()>& FPump;
    DWORD FPumpedAt;
};
