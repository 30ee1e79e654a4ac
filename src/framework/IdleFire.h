#pragma once
// Runs one callback once, the next time the application's message loop goes
// idle. While a callback is pending it borrows the application's idle event
// and gives it back before the callback runs.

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

// Drops the pending callback, if any, and gives the application its idle
// event back: for an object whose callback is pending when it goes away, so
// that the callback never runs on what is left of it.
void CancelIdleFire();

// The idle handler installed while a callback is pending.
void IdleFireHandler(TComponent* Sender, bool& Done);

// Shows a programming error to the user; the program goes on.
void ReportProgrammerError(const std::string& Message);
