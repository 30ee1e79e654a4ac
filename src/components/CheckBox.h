#pragma once
// The system's check box: a BUTTON-class check box whose width can be
// fitted to its caption, with a caption colour, "+" and "-" keys that check
// and uncheck it, and extra focus marks around the caption and the whole
// control. Its owner is always a form: text widths are measured in the
// form's font.

#include "forms/Control.h"

#include <string>

enum TLeftRight { taLeftJustify, taRightJustify };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

enum TShiftKey : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;
// Key may be changed, or set to 0 to swallow the key.
using TKeyEvent = std::function<void(TComponent* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TComponent* Sender, char& Key)>;

class TOrvCheckBox : public TControl {
  public:
    TOrvCheckBox(TComponent* Owner, TControl* Parent);

    // Width from the caption: its text width + 29, or 16 when it is empty.
    void AdjustWidth();

    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& Value);
    bool AutoWidth() const { return FAutoWidth; }
    void SetAutoWidth(bool Value);
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor Value);
    TLeftRight Alignment() const { return FAlignment; }
    void SetAlignment(TLeftRight Value);
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
    // A change of state raises OnClick, as a click does.
    TCheckBoxState State() const { return FState; }
    void SetState(TCheckBoxState Value);
    bool Checked() const { return FState == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }

    // The rectangle of the caption's focus mark, in window coordinates.
    RECT CaptionMarkRect() const;
    // Dotted (XOR) rectangles around the caption, unless it is blank, and
    // around the whole control, on the window's device context.
    void DrawFocusMarks();

    TNotifyEvent OnClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

  protected:
    LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam) override;
    HBRUSH CtlColor(HDC DC) override;
    bool Command(WORD NotifyCode) override;
    // A typed character, before OnKeyPress; 0 swallows it.
    virtual void KeyPress(char& Key);
    // What a click does: unchecked, (grayed,) checked, unchecked again.
    void Toggle();

  private:
    int CanvasTextWidth(const std::string& Text) const;
    bool KeyEvent(const TKeyEvent& Event, WPARAM WParam);

    bool FAutoWidth = false;
    TColor FFontColor = clWindowText;
    TLeftRight FAlignment = taRightJustify;
    bool FAllowGrayed = false;
    TCheckBoxState FState = cbUnchecked;
};
