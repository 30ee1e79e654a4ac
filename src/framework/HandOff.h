#pragma once
// The receiving side of the single-instance hand-off: another copy of the
// program writes its parameters to the block "ParamsFor" + title and sends
// the message registered under the application's title.

#include <windows.h>

#include <functional>
#include <string>

using TParamsEvent = std::function<void(const std::string& Params)>;

// Installs HandOffWindowProc on the application window; OnParams may be empty.
void InstallHandOff(TParamsEvent OnParams);
LRESULT CALLBACK HandOffWindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
// Puts back the procedure InstallHandOff replaced, if it installed one.
void RemoveHandOff();

// The message number registered for the application's title (0 before the
// installation).
UINT HandOffMessage();
