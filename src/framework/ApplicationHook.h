#pragma once
// The hook on the application window (F1 context help, PrintScreen printing)
// and the help and hint set-up that goes with it.

#include "forms/Application.h"
#include "forms/Control.h"
#include "forms/Form.h"
#include "forms/HintInfo.h"

#include <windows.h>

#include <string>

// The HTML Help file F1 opens (empty for none).
extern std::string HtmlHelpFile;

// The hook as a service of the application window's chain: handles F1 and
// the PrintScreen hot keys, passes every other message on.
bool ApplicationHookService(TChainMessage& Message);
// The hook as a window procedure: what the application window does with a
// message when the hook sees it first.
LRESULT CALLBACK ApplicationWindowHook(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
void SetUpHelp();
int HelpContextOf(TControl* Control);
void ShowContextHelp();
void ShowHintHandler(std::string& HintText, bool& CanShow, THintInfo& HintInfo);

// The calls the hook makes to print and to open help; tests replace them to
// watch what the hook does without a printer or a help window.
struct THookCalls {
    void (*PrintForm)(TForm* Form, bool WhiteBackground);
    HWND(WINAPI* OpenHelp)(HWND Caller, LPCSTR File, UINT Command, DWORD_PTR Data);
};
THookCalls& HookCalls();
