#pragma once
// Helpers for tests that run our own forms in the test process: the
// application's message loop, run until a condition holds.

#include "forms/Application.h"
#include "forms/Form.h"

#include <windows.h>

#include <functional>
#include <string>
#include <utility>

// Runs Application().HandleMessage() until Condition holds or the time-out
// ends. A helper thread posts a message every few milliseconds so the loop
// never blocks for good: WM_MOUSEMOVE, which is no activity and gives no new
// idle moment, or with Busy a WM_NULL, which gives one each time.
bool PumpUntil(const std::function<bool()>& Condition, DWORD TimeoutMs = 10000, bool Busy = false);

// Idle work of a test: Work runs at each idle moment while the handler has
// joined the application's idle handlers; it leaves them when it goes.
class IdleWork : public TIdleHandler {
  public:
    explicit IdleWork(std::function<void(bool& Done)> Work) : FWork(std::move(Work)) {}
    ~IdleWork() override { Application().RemoveIdleHandler(this); }
    void OnIdle(bool& Done) override { FWork(Done); }

  private:
    std::function<void(bool& Done)> FWork;
};

// Design values of a plain test form (at 96 pixels per inch, so unscaled
// on a 96 dpi screen).
TFormDesign TestFormDesign(const std::string& Caption, int ClientWidth = 240,
                           int ClientHeight = 120);
