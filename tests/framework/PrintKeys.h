#pragma once
// The PrintScreen hot keys as the start-up registers them (44 alone, 48 with
// Shift), and real key presses on Wine's X display, for the tests that print
// by key.

#include "UnixCommand.h"
#include "forms/Application.h"
#include "support/AppPump.h"

#include <windows.h>

#include <functional>
#include <string>

class PrintScreenHotKeys {
  public:
    PrintScreenHotKeys() {
        // Already registered by an earlier start-up in this process: kept.
        FOwn[0] = RegisterHotKey(Application().Handle(), 44, 0, VK_SNAPSHOT) != 0;
        FOwn[1] = RegisterHotKey(Application().Handle(), 48, MOD_SHIFT, VK_SNAPSHOT) != 0;
    }
    PrintScreenHotKeys(const PrintScreenHotKeys&) = delete;
    PrintScreenHotKeys& operator=(const PrintScreenHotKeys&) = delete;
    ~PrintScreenHotKeys() {
        if (FOwn[0])
            UnregisterHotKey(Application().Handle(), 44);
        if (FOwn[1])
            UnregisterHotKey(Application().Handle(), 48);
    }

  private:
    bool FOwn[2] = {};
};

// Presses Keys (xdotool's names, "Print" or "shift+Print") on the display of
// the environment and runs the application's loop until Done holds and
// xdotool has ended. Returns xdotool's exit status, -1 when it did not start
// or did not end in time.
inline int PressOnDisplay(const std::string& Keys, const std::function<bool()>& Done,
                          DWORD TimeoutMs = 10000) {
    UnixCommand Press("DISPLAY='" + XDisplay() + "' xdotool key " + Keys);
    int Status = -1;
    if (!Press.Started() || !PumpUntil([&] { return Press.Ended(Status) && Done(); }, TimeoutMs))
        return Press.Ended(Status) ? Status : -1;
    return Status;
}
