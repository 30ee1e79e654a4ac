#pragma once
// Waiting for the running version's window to go without polling: the wait
// sleeps until the system reports something that can end it, then looks
// again.

#include "base/KernelHandles.h"
#include "updater/RunPump.h"

#include <windows.h>

#include <functional>
#include <string>

// A top-level window with this caption (of any class, case ignored, hidden
// windows included) that is not one of Tovrin's own: a title equal to the
// caption of Tovrin's windows must not make it wait for itself.
HWND FindApplicationWindow(const std::string& Title);

// How a wait for the application's window ended.
struct WindowWaitEnd {
    // The owner of the last window seen (it may have ended already), so the
    // caller can wait for it to let go of its files; empty when there was
    // no window.
    ProcessHandle Owner;
    // GoOn said no while the window was still there.
    bool Stopped = false;
};

// Returns once no window of another process has this caption (as
// FindApplicationWindow finds it), handling the application's messages
// through Pump meanwhile. It wakes when a window of the owner is destroyed,
// hidden or renamed, when the owner ends, on every message and at least once
// a second; each time, once the messages are handled, GoOn (when given)
// tells whether to wait on.
WindowWaitEnd WaitWhileWindowOpen(const std::string& Title, const RunPump& Pump,
                                  const std::function<bool()>& GoOn = {});
