#pragma once
// Runs one callback once, the next time the application's message loop goes
// idle. While a callback is pending it borrows the application's idle event
// and gives it back before the callback runs.

#include "forms/Application.h"

#include <string>

// Registers Callback (called with a null sender). A second registration
// while one is pending is a programming error unless Replace is true, which
// drops the earlier callback.
void IdleFire(bool Replace, TNotifyEvent Callback);

// Drops the pending callback, if any, and gives the application its idle
// event back: for an object whose callback is pending when it goes away, so
// that the callback never runs on what is left of it.
void CancelIdleFire();

// The idle handler installed while a callback is pending.
void IdleFireHandler(TComponent* Sender, bool& Done);

// Shows a programming error to the user; the program goes on.
void ReportProgrammerError(const std::string& Message);
