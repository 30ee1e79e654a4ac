#pragma once
// Forms: top-level windows built from design values at 120 pixels per inch
// and scaled to the screen, with modal showing.
//
// A form class fills a TFormDesign, passes it to TForm's constructor, makes
// its controls in its own constructor and binds its events there. NewForm
// (or Application().CreateForm) then runs OnCreate, so every control exists
// when the creation handler runs:
//
//   TStatusForm::TStatusForm(TComponent* Owner) : TForm(Owner, Design()) {
//       StatusMemo = Own<TMemo>(this, MemoStyle);
//       OnCreate = [this](TComponent* Sender) { FormCreate(Sender); };
//   }
//   auto Status = NewForm<TStatusForm>(this);
//   int Result = Status->ShowModal();

#include "forms/Control.h"

#include <memory>
#include <string>

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

enum TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };

enum TWindowState { wsNormal, wsMinimized, wsMaximized };

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Modal results: the value ShowModal returns.
enum TModalResultValue : int {
    mrNone = 0,
    mrOk = IDOK,
    mrCancel = IDCANCEL,
    mrAbort = IDABORT,
    mrRetry = IDRETRY,
    mrIgnore = IDIGNORE,
    mrYes = IDYES,
    mrNo = IDNO,
    mrAll = mrNo + 1,
    mrNoToAll = mrAll + 1,
    mrYesToAll = mrNoToAll + 1
};

using TCloseEvent = std::function<void(TComponent* Sender, TCloseAction& Action)>;

// A form's design values. Sizes are at DesignPixelsPerInch; Left and Top
// are screen positions and are not scaled.
struct TFormDesign {
    std::string Name;
    std::string ClassName = "TForm"; // the window class
    std::string Caption;
    int Left = 0;
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TFormBorderStyle BorderStyle = bsSizeable;
    TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
    TPosition Position = poDesigned;
    TColor Color = clBtnFace;
    std::string FontName = "MS Sans Serif";
    int FontHeight = 13;  // character height in pixels
    int IconResource = 0; // 0: no icon
    int DesignPixelsPerInch = 120;
};

class TForm : public TControl {
  public:
    TForm(TComponent* Owner, const TFormDesign& Design);
    ~TForm() override;

    // Runs OnCreate once; an error raised in it is shown in the error box
    // and creation goes on. NewForm and CreateForm call it.
    void DoCreate();

    // The screen's resolution, and a design length scaled to it.
    int PixelsPerInch() const { return FPixelsPerInch; }
    int Scale(int DesignValue) const;

    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }
    TWindowState WindowState() const;
    void SetWindowState(TWindowState Value);
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);

    // The form's icon, or null when it has none.
    HICON Icon() const { return FIcon.Get(); }
    // Takes a copy of Icon (null clears it).
    void SetIcon(HICON Icon);

    HFONT Font() const { return FFont.Get(); }
    // Gives the form and its controls this font.
    void SetFont(const LOGFONTW& Font);
    // Width and height of a text in the form's font.
    int TextWidth(const std::string& Text) const;
    int TextHeight(const std::string& Text) const;

    // The control that gets the focus when the form is activated; null: the
    // first tab stop, or the form itself when there is none.
    TControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TControl* Control);
    // Whether this form's window is the active window.
    bool Active() const;

    // Makes another window the owner (the one this form stays above).
    void SetPopupParent(HWND Window);

    // Shows the form, the first time at its start position and state.
    void SetVisible(bool Value) override;
    // An unseen form goes through its showing, a modal one with its loop
    // included, and never appears on screen: for runs that nobody watches.
    bool Unseen() const { return FUnseen; }
    void SetUnseen(bool Value) { FUnseen = Value; }
    TForm* AsForm() const override { return const_cast<TForm*>(this); }

    // Closing: a modal form ends its modal showing with mrCancel; another
    // form asks OnClose, then hides (the main form ends the application).
    void Close();
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    // Shows the form modally: the owner's top-level window is disabled while
    // a nested message loop (with idle processing) runs until ModalResult is
    // set or the form is closed; the owner is enabled again before the form
    // is hidden. Returns ModalResult.
    int ShowModal();
    bool Modal() const { return FModal; }

    TNotifyEvent OnCreate;
    TNotifyEvent OnResize;
    TCloseEvent OnClose;

  protected:
    LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam) override;
    void Resize() override;
    bool PaintsItself() const override { return true; }
    HFONT FontForControls() const override { return Font(); }
    int ScaleForControls(int DesignValue) const override { return Scale(DesignValue); }

  private:
    void PlaceForShow();
    void FocusFirst();
    bool CloseModal();
    LRESULT DefaultButtonId();
    void PressCancelButton();

    int FPixelsPerInch;
    int FDesignPixelsPerInch;
    TFormBorderStyle FBorderStyle;
    TPosition FPosition;
    TWindowState FWindowState = wsNormal;
    UniqueIcon FIcon;
    UniqueIcon FSmallIcon;
    UniqueFont FFont;
    TControl* FActiveControl = nullptr;
    bool FCreated = false;
    bool FShown = false;
    bool FUnseen = false;
    bool FModal = false;
    int FModalResult = mrNone;
};

// Makes a form and runs its creation handler.
template <class T, class... Args> std::unique_ptr<T> NewForm(Args&&... Arguments) {
    auto Form = std::make_unique<T>(std::forward<Args>(Arguments)...);
    Form->DoCreate();
    return Form;
}
