/*
 * Turns the BN_CLICKED notification, which TControl::WndProc hands from the parent to the child it
 * came from, into a Click.
 */
#include "forms/Button.h"

#include "forms/Form.h"

TButton::TButton(TComponent* Owner, TControl* Parent) : TControl(Owner, Parent) {
    TCreateParams Params;
    Params.ClassName = "TButton";
    Params.BaseClass = "BUTTON";
    Params.Style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    CreateHandle(Params);
}

void TButton::SetDefault(bool Value) {
    FDefault = Value;
    SendMessageW(Handle(), BM_SETSTYLE, Value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::Click() {
    // The form's result is set before OnClick runs, so the handler comes last and can still set
    // another one.
    if (FModalResult != 0)
        if (TForm* Form = OwnerForm())
            Form->SetModalResult(FModalResult);
    if (OnClick)
        OnClick(this);
}

bool TButton::Command(WORD NotifyCode) {
    if (NotifyCode != BN_CLICKED)
        return false;
    Click();
    return true;
}
