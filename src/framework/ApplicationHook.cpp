#include "framework/ApplicationHook.h"

WNDPROC SavedWindowProc = nullptr;
std::string HtmlHelpFile;

LRESULT CALLBACK ApplicationWindowHook(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    if (SavedWindowProc)
        return CallWindowProcA(SavedWindowProc, Window, Message, WParam, LParam);
    return DefWindowProcA(Window, Message, WParam, LParam);
}

void SetUpHelp() {}

int HelpContextOf(TControl*) { return 1; }

void ShowContextHelp() {}

void ShowHintHandler(std::string&, bool&, THintInfo&) {}
