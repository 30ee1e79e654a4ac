#pragma once
// The one pump of a run: every wait, search, save, restore and discard of
// the run handles the program's window messages through the pump it was
// handed, so the status window repaints and its close box answers, and a
// test that runs the run in its own process hands in the same pump.

#include <functional>

using RunPump = std::function<void()>;

// One pass of the application's message handling: the pump of Tovrin's
// run, and of a test's run in its own process.
RunPump ApplicationPump();
