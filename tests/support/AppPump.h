#pragma once
// Helpers for tests that run our own forms in the test process: the
// application's message loop, run until a condition holds.

#include "forms/Form.h"

#include <windows.h>

#include <functional>
#include <string>

// Runs Application().HandleMessage() until Condition holds or the time-out
// ends. A helper thread posts a message every few milliseconds so the loop
// never blocks for good: WM_MOUSEMOVE, which is no activity and gives no new
// idle moment, or with Busy a WM_NULL, which gives one each time.
bool PumpUntil(const std::function<bool()>& Condition, DWORD TimeoutMs = 10000, bool Busy = false);

// Design values of a plain test form (at 96 pixels per inch, so unscaled
// on a 96 dpi screen).
TFormDesign TestFormDesign(const std::string& Caption, int ClientWidth = 240,
                           int ClientHeight = 120);
