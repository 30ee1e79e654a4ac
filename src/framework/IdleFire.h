#pragma once
// Runs one callback once, the next time the application's message loop goes
// idle. While a callback is pending it is one of the application's idle
// handlers, and it leaves them before the callback runs; the application's
// own idle event and the other idle handlers go on as before.

#include "forms/Application.h"

#include <string>

// What a registration does to a callback that is still pending.
enum class PendingCallback {
    IsAnError,  // a programming error: the earlier callback stays, this one is dropped
    IsReplaced, // the earlier callback is dropped for this one
};

// Registers Callback (called with a null sender); Replace says what becomes
// of one that is still pending.
void IdleFire(PendingCallback Replace, TNotifyEvent Callback);

// Drops the pending callback, if any: for an object whose callback is
// pending when it goes away, so that the callback never runs on what is
// left of it.
void CancelIdleFire();

// What the idle handler does while a callback is pending: it leaves the
// idle handlers, runs the callback and asks for the next idle moment at once.
void IdleFireHandler(TComponent* Sender, bool& Done);

// Shows a programming error to the user; the program goes on.
void ReportProgrammerError(const std::string& Message);
