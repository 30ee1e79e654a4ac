#include "updater/UPStat.h"

#include "Resources.h"
#include "forms/Application.h"
#include "forms/Memo.h"
#include "framework/IdleFire.h"
#include "framework/ParamStr.h"
#include "updater/RunQueries.h"
#include "updater/UpdateRun.h"

TStatusForm* StatusForm = nullptr;

namespace {

TFormDesign StatusFormDesign() {
    TFormDesign Design;
    Design.Name = "StatusForm";
    Design.ClassName = "TStatusForm";
    Design.Caption = "Self-Update Status";
    Design.Left = 191;
    Design.Top = 116;
    Design.ClientWidth = 355;
    Design.ClientHeight = 309;
    Design.BorderStyle = bsToolWindow;
    Design.BorderIcons = biSystemMenu;
    Design.Position = poScreenCenter;
    Design.Color = clBtnFace;
    Design.FontName = "MS Sans Serif";
    Design.FontHeight = 13;
    Design.IconResource = IDI_PRODUCT;
    return Design;
}

} // namespace

TStatusForm::TStatusForm(TComponent* Owner) : TForm(Owner, StatusFormDesign()) {
    TMemoStyle Style;
    Style.ReadOnly = true;
    Style.WordWrap = false;
    Style.TabStop = false;
    Style.ScrollBars = ssVertical;
    Style.Color = clBtnFace;
    StatusMemo = Own<TMemo>(this, Style);
    StatusMemo->SetName("StatusMemo");
    StatusMemo->SetAlign(alClient);

    OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };
}

TStatusForm::~TStatusForm() {
    if (FRunPending)
        CancelIdleFire();
    if (StatusForm == this)
        StatusForm = nullptr;
}

void TStatusForm::FormCreate(TComponent*) {
    StatusForm = this;
    // The log never takes the focus, so no caret blinks in it.
    SetActiveControl(nullptr);
    FRunPending = true;
    IdleFire(false, [this](TComponent*) {
        FRunPending = false;
        RunUpdate();
    });
}

void TStatusForm::WriteStatus(const std::string& Text, bool EndLine) {
    StatusMemo->Append(EndLine ? Text + "\r\n" : Text);
    Application().ProcessMessages();
}

void TStatusForm::RunUpdate() {
    const UpdateArgs Args = ParseUpdateArgs(ParamList());
    DialogQuestions Questions;
    const RunOutcome Outcome = PerformUpdate(Args, *this, Questions, RunOptionsFromEnvironment());
    Application().SetExitCode(Outcome.ExitCode);
    if (Outcome.End == RunEnd::Close)
        Close();
    else
        CloseUnlessAltHeld();
}

// Alt held down keeps the log on screen until the user closes it.
void TStatusForm::CloseUnlessAltHeld() {
    if (!KeyIsDown(VK_MENU))
        Close();
}
