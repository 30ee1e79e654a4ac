#include "updater/UPStat.h"

#include "Resources.h"
#include "base/WideText.h"
#include "forms/Application.h"
#include "forms/Memo.h"
#include "framework/IdleFire.h"
#include "framework/ParamStr.h"
#include "updater/RunQueries.h"
#include "updater/RunRecord.h"
#include "updater/UnattendedQuestions.h"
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
    // A status window created later keeps its own pointer.
    if (StatusForm == this)
        StatusForm = nullptr;
}

void TStatusForm::FormCreate(TComponent*) {
    StatusForm = this;
    // The log never takes the focus, so no caret blinks in it.
    SetActiveControl(nullptr);
    FRunPending = true;
    IdleFire(PendingCallback::IsAnError, [this](TComponent*) {
        FRunPending = false;
        RunUpdate();
    });
}

void TStatusForm::WriteStatus(const std::string& Text, LineEnd EndLine) {
    StatusMemo->Append(EndLine == LineEnd::End ? Text + "\r\n" : Text);
    Application().ProcessMessages();
}

bool TStatusForm::TakeCloseRequest() {
    if (ModalResult() != mrCancel)
        return false;
    // Left at mrCancel, the same request would be reported again at the next call and would close
    // the window after the run.
    SetModalResult(mrNone);
    return true;
}

void TStatusForm::RunUpdate() {
    // Every run leaves its record for support to read, whatever it did.
    const RunRecord Record(DefaultRecordFolder());
    Record.AddCommandLine(Utf8(GetCommandLineW()));
    const UpdateArgs Args = ParseUpdateArgs(ParamList());
    const bool Attended = Args.Attended == Attendance::Attended;
    DialogQuestions Dialogs;
    RecordingQuestions AskTheUser(Dialogs, Record);
    UnattendedQuestions AnswerSafely(Record);
    RunQuestions& Questions = Attended ? static_cast<RunQuestions&>(AskTheUser)
                                       : static_cast<RunQuestions&>(AnswerSafely);
    UpdateRunOptions Options = RunOptionsFromEnvironment();
    if (!Attended)
        Options.WaitLimitMs = Args.WaitSeconds * 1000;
    UpdateRun Run(Args, Questions, Options, ApplicationPump());
    RunEnd End = RunEnd::Close;
    {
        RecordingStatusLog Log(*this, Record);
        End = Run.Perform(Log);
    }
    // Alt held down keeps the log on screen until the user closes it; in a
    // run nobody attends, nobody would close it.
    const bool KeepLog = Attended && End == RunEnd::CloseUnlessAltHeld && KeyIsDown(VK_MENU);
    if (!KeepLog) {
        // Gone from the screen as ever; the process stays, unseen, while the
        // new version's start is checked.
        Hide();
        if (TForm* Main = Application().MainForm())
            Main->Hide();
    }
    const int ExitCode = Run.CheckStart();
    Record.AddRunEnd(RunEndDescription(ExitCode), ExitCode);
    Application().SetExitCode(ExitCode);
    if (!KeepLog)
        Close();
}
