#include "framework/ApplicationHook.h"

#include "base/SystemDll.h"
#include "forms/Application.h"
#include "forms/Screen.h"
#include "framework/PrintForm.h"
#include "text/StringHelpers.h"

// For the command numbers only: the function is loaded from the system folder.
#include <htmlhelp.h>

#include <algorithm>

std::string HtmlHelpFile;

namespace {

constexpr WPARAM kKeyF1 = VK_F1;

bool ActiveFormIsActive() {
    TForm* Form = Screen().ActiveForm();
    return Form && Form->Active();
}

// The first other program's application window: posting to our own would
// bring the message straight back here, again and again.
HWND OtherApplicationWindow(HWND Own) {
    HWND Found = FindWindowExA(nullptr, nullptr, "TApplication", nullptr);
    while (Found == Own && Found)
        Found = FindWindowExA(nullptr, Found, "TApplication", nullptr);
    return Found;
}

void PrintScreen(TForm* Form, bool WhiteBackground) {
    HookCalls().PrintForm(Form, WhiteBackground);
}

} // namespace

THookCalls& HookCalls() {
    static THookCalls Calls{PrintForm, ShowHtmlHelp};
    return Calls;
}

bool ApplicationHookService(TChainMessage& Message) {
    Message.Result = 0;
    try {
        if (Message.Message == CM_APPKEYDOWN && Message.WParam == kKeyF1 && ActiveFormIsActive()) {
            ShowContextHelp();
            return true;
        }
        if (Message.Message == WM_HOTKEY && HIWORD(Message.LParam) == VK_SNAPSHOT) {
            if (ActiveFormIsActive()) {
                PrintScreen(Screen().ActiveForm(), (LOWORD(Message.LParam) & MOD_SHIFT) != 0);
                return true;
            }
            if (HWND Other = OtherApplicationWindow(Message.Window))
                PostMessageW(Other, Message.Message, Message.WParam, Message.LParam);
        }
    } catch (...) {
        // A printing error is the user's to see, never the system's.
        Application().HandleCurrentException();
        return true;
    }
    return false;
}

LRESULT CALLBACK ApplicationWindowHook(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    return Application().ServeFirst(ApplicationHookService, Window, Message, WParam, LParam);
}

void SetUpHelp() {
    std::string Name = Application().HelpFile();
    if (UpperAscii(RightChars(Name, 3)) != "HLP") {
        HtmlHelpFile = Name;
        Application().SetHelpFile("");
    }
    Application().SetOnShowHint(ShowHintHandler);
}

int HelpContextOf(TControl* Control) {
    // A loop rather than recursion: the chain is walked the same way.
    while (Control) {
        if (Control->HelpContext() != 0)
            return Control->HelpContext();
        if (Control->Parent())
            Control = Control->Parent();
        else
            Control = dynamic_cast<TControl*>(Control->Owner());
    }
    return 1;
}

void ShowContextHelp() {
    // Without a focused control of ours, nothing in the chain: context 1.
    int Context = HelpContextOf(FindControl(Screen().ActiveControl()));
    HookCalls().OpenHelp(nullptr, HtmlHelpFile.c_str(), HH_HELP_CONTEXT,
                         static_cast<DWORD_PTR>(Context));
}

void ShowHintHandler(std::string& HintText, bool&, THintInfo& HintInfo) {
    if (HintInfo.HintControl)
        if (TForm* Form = HintInfo.HintControl->OwnerForm()) {
            TControl* Top = Form;
            while (Top->Parent())
                Top = Top->Parent();
            HintInfo.HintMaxWidth = Top->Width() / 2;
        }
    int PerText = static_cast<int>(HintText.size() / 10) * 1000;
    HintInfo.HideTimeout = std::max(Application().HintHidePause(), PerText);
}
