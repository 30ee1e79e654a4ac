#include "dialogs/MessageShortcuts.h"

#include "dialogs/MessageDialog.h"
#include "dialogs/Sounds.h"

#include <utility>

namespace {

constexpr char kDontShowCaption[] = "Do not show this warning again.";

// A shortcut's dialog: the check box off, the help context unset, placed
// and wrapped as the stock dialog is unless the shortcut says otherwise.
MessageDialogRequest Shortcut(const std::string& Msg, TMsgDlgType DlgType) {
    MessageDialogRequest Request;
    Request.Msg = Msg;
    Request.DlgType = DlgType;
    Request.CheckCaption = kDontShowCaption;
    return Request;
}

// The same with the one OK button.
MessageDialogRequest WithOk(const std::string& Msg, TMsgDlgType DlgType) {
    MessageDialogRequest Request = Shortcut(Msg, DlgType);
    Request.Buttons = ButtonSet(mbOK);
    return Request;
}

// Set once at start-up, before any message, by a program that runs
// unattended.
MessageDiversion& Diversion() {
    static MessageDiversion Instance;
    return Instance;
}

// Whether Msg went to the diversion instead of the screen.
bool Diverted(const char* Kind, const std::string& Msg) {
    if (!Diversion())
        return false;
    Diversion()(Kind, Msg);
    return true;
}

} // namespace

void DivertMessages(MessageDiversion NewDiversion) {
    Diversion() = std::move(NewDiversion);
}

bool ShowInformation(const std::string& Msg, bool KeepWrapping, int X, int Y) {
    if (Diverted("Information", Msg))
        return true;
    InfoBeep();
    MessageDialogRequest Request = WithOk(Msg, mtInformation);
    Request.X = X;
    Request.Y = Y;
    Request.KeepWrapping = KeepWrapping;
    return ShowMessageDialog(Request) == mrOk;
}

void ShowError(const std::string& Msg) {
    if (Diverted("Error", Msg))
        return;
    ErrorBeep();
    ShowMessageDialog(WithOk(Msg, mtError));
}

void ShowSevereError(const std::string& Msg) {
    if (Diverted("Severe error", Msg))
        return;
    SevereBeep();
    ShowMessageDialog(WithOk(Msg, mtError));
}

bool ConfirmStop(const std::string& Msg) {
    ExclamationBeep();
    MessageDialogRequest Request = Shortcut(Msg, mtError);
    Request.ButtonList = "Ok,*Cancel";
    Request.Title = "Stop!";
    return ShowMessageDialog(Request) == 1;
}

int AskChoice(const std::string& Msg, const std::string& ButtonList, int X, int Y) {
    MessageDialogRequest Request = Shortcut(Msg, mtConfirmation);
    Request.ButtonList = ButtonList;
    Request.X = X;
    Request.Y = Y;
    return ShowMessageDialog(Request);
}
