#pragma once
// The receiving side of the single-instance hand-off: another copy of the
// program writes its parameters to the block "ParamsFor" + title and sends
// the message registered under the application's title.

#include "forms/Application.h"

#include <windows.h>

#include <functional>
#include <string>

using TParamsEvent = std::function<void(const std::string& Params)>;

// Joins HandOffService to the application window's chain; OnParams may be
// empty.
void InstallHandOff(TParamsEvent OnParams);
// Handles the hand-off message (restore, raise, read the block) and nothing
// else.
bool HandOffService(TChainMessage& Message);
// The hand-off as a window procedure: what the application window does with
// a message when the hand-off sees it first.
LRESULT CALLBACK HandOffWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Takes the hand-off out of the chain, if it joined it.
void RemoveHandOff();
bool HandOffInstalled();

// The message number registered for the application's title (0 before the
// installation).
UINT HandOffMessage();
