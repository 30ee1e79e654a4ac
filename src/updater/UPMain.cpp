#include "updater/UPMain.h"

#include "Resources.h"
#include "base/WideText.h"
#include "components/BackDrop.h"
#include "forms/Image.h"
#include "framework/FrameworkState.h"
#include "framework/IdleFire.h"
#include "framework/StartUp.h"
#include "updater/UPStat.h"

namespace {

TFormDesign MainFormDesign() {
    TFormDesign Design;
    Design.Name = "MainForm";
    Design.ClassName = "TMainForm";
    Design.Caption = "Tamsel Self-Updater";
    Design.Left = 198;
    Design.Top = 131;
    Design.ClientWidth = 393;
    Design.ClientHeight = 343;
    Design.BorderStyle = bsDialog;
    Design.BorderIcons = biSystemMenu;
    Design.Position = poScreenCenter;
    Design.Color = clBtnFace;
    Design.FontName = "MS Sans Serif";
    Design.FontHeight = 13;
    Design.IconResource = IDI_PRODUCT;
    return Design;
}

} // namespace

TMainForm::TMainForm(TComponent* Owner, Attendance Attended) : TForm(Owner, MainFormDesign()) {
    SetUnseen(Attended == Attendance::VerySilent);
    Backdrop = Own<TBackDrop>(this);
    Backdrop->SetName("Backdrop");
    Backdrop->SetDesignBounds(0, 0, 393, 343);

    TamselImage = Own<TImage>(Backdrop);
    TamselImage->SetName("TamselImage");
    TamselImage->SetDesignBounds(291, 303, 100, 38);
    TamselImage->SetAnchors(akRight | akBottom);
    TamselImage->SetTransparent(true);
    TamselImage->SetAutoSize(true);
    TamselImage->LoadBitmap(IDB_LOGO);

    // Attached last, because FormResize uses TamselImage without a null check.
    OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };
    OnResize = [this](TComponent* Sender) { FormResize(Sender); };
    OnClose = [this](TComponent* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

TMainForm::~TMainForm() {
    // The waiting callback holds this pointer and must not fire after the window is gone.
    if (FStatusPending)
        CancelIdleFire();
}

void TMainForm::FormCreate(TComponent*) {
    StatusForm = nullptr;
    // A missing data drive throws here: the window is then neither maximised
    // nor does it open the status window.
    StartUpOptions StartUp;
    StartUp.Code = "UP";
    StartUpApplication(*this, StartUp);
    SetWindowState(wsMaximized);
    FStatusPending = true;
    IdleFire(PendingCallback::IsAnError, [this](TComponent*) {
        FStatusPending = false;
        OpenStatusWindow();
    });
}

void TMainForm::FormResize(TComponent*) {
    if (StatusForm) {
        // Truncating division: a status window larger than this client area
        // gets negative coordinates.
        StatusForm->SetBounds((ClientWidth() - StatusForm->Width()) / 2,
                              (ClientHeight() - StatusForm->Height()) / 2, StatusForm->Width(),
                              StatusForm->Height());
    }
    // The picture's own size counts, with a margin of 2 pixels: a 100 by 38 picture in a 1024 by
    // 768 client area goes to 922, 728.
    const int Width = TamselImage->PictureWidth();
    const int Height = TamselImage->PictureHeight();
    TamselImage->SetBounds(ClientWidth() - Width - 2, ClientHeight() - Height - 2, Width, Height);
}

void TMainForm::FormClose(TComponent*, TCloseAction&) {
    // The shut-down comes first, so that a position file written during it is deleted too.
    ShutDownApplication();
    // The updater keeps no position from one run to the next.
    DeleteFileW(Wide(PositionFileName()).c_str());
}

void TMainForm::OpenStatusWindow() {
    auto Status = NewForm<TStatusForm>(this);
    Status->SetUnseen(Unseen());
    Status->ShowModal();
    // Destroyed before Close, so StatusForm is null again while this window closes.
    Status.reset();
    Close();
}
