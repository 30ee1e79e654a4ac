#include "dialogs/MessageShortcuts.h"

#include "dialogs/MessageDialog.h"
#include "dialogs/Sounds.h"

namespace {

constexpr char DontShowCaption[] = "Do not show this warning again.";

// Every shortcut leaves the check box off and the help context unset.
int Show(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
         const std::string& ButtonList, const std::string& Title, int X, int Y, bool KeepWrapping) {
    MessageDialogRequest Request;
    Request.Msg = Msg;
    Request.DlgType = DlgType;
    Request.Buttons = Buttons;
    Request.ButtonList = ButtonList;
    Request.Title = Title;
    Request.X = X;
    Request.Y = Y;
    Request.KeepWrapping = KeepWrapping;
    Request.CheckCaption = DontShowCaption;
    return ShowMessageDialog(Request);
}

} // namespace

bool ShowInformation(const std::string& Msg, bool KeepWrapping, int X, int Y) {
    InfoBeep();
    return Show(Msg, mtInformation, ButtonSet(mbOK), "", "", X, Y, KeepWrapping) == mrOk;
}

void ShowError(const std::string& Msg) {
    ErrorBeep();
    Show(Msg, mtError, ButtonSet(mbOK), "", "", -1, -1, true);
}

void ShowSevereError(const std::string& Msg) {
    SevereBeep();
    Show(Msg, mtError, ButtonSet(mbOK), "", "", -1, -1, true);
}

bool ConfirmStop(const std::string& Msg) {
    ExclamationBeep();
    return Show(Msg, mtError, 0, "Ok,*Cancel", "Stop!", -1, -1, true) == 1;
}

int AskChoice(const std::string& Msg, const std::string& ButtonList, int X, int Y) {
    return Show(Msg, mtConfirmation, 0, ButtonList, "", X, Y, true);
}
