#pragma once
// A push button. Pressing it raises OnClick and then, if its ModalResult is
// not mrNone, sets its form's ModalResult. The form's default button is
// pressed by Enter, its cancel button by Esc.

#include "forms/Control.h"

class TButton : public TControl {
  public:
    TButton(TComponent* Owner, TControl* Parent);

    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& Value) { SetText(Value); }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel() const { return FCancel; }
    void SetCancel(bool Value) { FCancel = Value; }

    // Presses the button as a click does.
    virtual void Click();

    bool IsPushButton() const override { return true; }
    bool PressedByEnter() const override { return FDefault; }
    bool PressedByEsc() const override { return FCancel; }
    void Press() override { Click(); }

    TNotifyEvent OnClick;

  protected:
    bool Command(WORD NotifyCode) override;

  private:
    int FModalResult = 0;
    bool FDefault = false;
    bool FCancel = false;
};
