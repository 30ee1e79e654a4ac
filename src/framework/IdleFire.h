#pragma once
// Runs one callback once, the next time the application's message loop goes
// idle. While a callback is pending it is one of the application's idle
// handlers, and it leaves them before the callback runs; the application's
// own idle event and the other idle handlers go on as before.

#include "forms/Application.h"

#include <string>

// Registers Callback (called with a null sender). A second registration
// while one is pending is a programming error unless Replace is true, which
// drops the earlier callback.
void IdleFire(bool Replace, TNotifyEvent Callback);

// Drops the pending callback, if any: for an object whose callback is
// pending when it goes away, so that the callback never runs on what is
// left of it.
void CancelIdleFire();

// What the idle handler does while a callback is pending: it leaves the
// idle handlers, runs the callback and asks for the next idle moment at once.
void IdleFireHandler(TComponent* Sender, bool& Done);

// Shows a programming error to the user; the program goes on.
void ReportProgrammerError(const std::string& Message);
