#include "dialogs/MessageDialog.h"

#include "base/WideText.h"
#include "components/CheckBox.h"
#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Label.h"
#include "forms/Screen.h"
#include "text/StringHelpers.h"

#include <algorithm>
#include <vector>

namespace {

// Set once at start-up; null keeps no state.
SettingsFileSource CheckBoxSettingsFile = nullptr;

void FitWidthToText(TMessageForm& Form, const std::string& Msg) {
    const SIZE Text = Form.MeasureMessage(Msg, 0);
    Form.SetWidth(Text.cx + Form.Width() - Form.MessageLabel().Width());
    Form.UnwrapMessage();
}

TOrvCheckBox* AddCheckBox(TMessageForm& Form, const std::string& CheckCaption, bool CheckDefault,
                          bool& Relayout) {
    Form.SetHeight(Form.Height() + 30);
    auto* Check = Form.Own<TOrvCheckBox>(&Form);
    for (TButton* Button : Form.PushButtons()) {
        Check->SetTop(Button->Top());
        Button->SetTop(Button->Top() + 30);
    }
    Check->SetCaption(CheckCaption);
    Check->SetChecked(CheckDefault);
    Check->AdjustWidth();
    if (Form.ClientWidth() < Check->Width() + 20) {
        Form.SetClientWidth(Check->Width() + 20);
        Relayout = true;
    }
    Check->SetLeft((Form.ClientWidth() - Check->Width()) / 2);
    Check->SetName("DontShowCheckBox");
    Check->Show();
    // Ctrl+C copies the dialog from the box too.
    Check->OnKeyDown = [&Form](TComponent*, WORD& Key, TShiftState) {
        if (Form.CopyKey(Key))
            Key = 0;
    };
    return Check;
}

void ApplyButtonList(TMessageForm& Form, const std::vector<std::string>& Entries) {
    std::vector<TButton*> Buttons = Form.PushButtons();
    std::stable_sort(Buttons.begin(), Buttons.end(),
                     [](TButton* A, TButton* B) { return A->Left() < B->Left(); });
    const int Ppi = Form.PixelsPerInch();
    // From the last to the first, so the leftmost default button ends up
    // with the focus.
    for (int K = static_cast<int>(std::min(Buttons.size(), Entries.size())); K >= 1; --K) {
        TButton* Button = Buttons[K - 1];
        const ListButton Entry = ListButtonFor(Entries[K - 1], K);
        Button->SetDefault(Entry.Default);
        if (Entry.Default)
            Form.SetActiveControl(Button);
        Button->SetName(Entry.Name);
        Button->SetCaption(Entry.Caption);
        Button->SetWidth(
            std::max(Form.TextWidth(Entry.Caption) + ScaleForPpi(30, Ppi), ScaleForPpi(92, Ppi)));
        Button->SetCancel(Entry.Cancel);
        Button->SetModalResult(Entry.Result);
    }
}

void LayOutButtons(TMessageForm& Form) {
    const std::vector<TButton*>& Buttons = Form.PushButtons();
    if (Buttons.empty())
        return;
    int Sum = 0;
    for (TButton* Button : Buttons)
        Sum += Button->Width();
    const int Count = static_cast<int>(Buttons.size());
    int Left = (Form.ClientWidth() - Sum - 10 * (Count - 1)) / 2;
    if (Left < 10) {
        Form.SetWidth(Form.Width() + 2 * (10 - Left));
        Left = 10;
    }
    for (TButton* Button : Buttons) {
        Button->SetLeft(Left);
        Left += Button->Width() + 10;
    }
}

void SwapLeft(TControl* A, TControl* B) {
    const int Left = A->Left();
    A->SetLeft(B->Left());
    B->SetLeft(Left);
}

} // namespace

int ClampToWorkArea(int Size, int Position, TWorkAreaAxis Axis) {
    RECT Area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &Area, 0);
    const bool Horizontal = Axis == waHorizontal;
    Position = std::max<int>(Position, Horizontal ? Area.left : Area.top);
    return std::min<int>(Position, (Horizontal ? Area.right : Area.bottom) - Size);
}

POINT DialogPosition(int Width, int Height) {
    POINT Centre{Screen().Width() / 2, Screen().Height() / 2};
    if (TForm* Active = Screen().ActiveForm())
        Centre = {Active->Left() + Active->Width() / 2, Active->Top() + Active->Height() / 2};
    return {ClampToWorkArea(Width, Centre.x - Width / 2, waHorizontal),
            ClampToWorkArea(Height, Centre.y - Height / 2, waVertical)};
}

void SetCheckBoxSettingsFile(SettingsFileSource Source) {
    CheckBoxSettingsFile = Source;
}

int ShowMessageDialog(const MessageDialogRequest& Request) {
    const std::vector<std::string> Entries = ButtonListEntries(Request.ButtonList);
    TMsgDlgButtons Buttons = Request.Buttons;
    const bool HasList = !Entries.empty();
    for (size_t I = 0; I < Entries.size() && I <= 15; ++I)
        Buttons |= static_cast<TMsgDlgButtons>(1u << I);

    auto Form = NewForm<TMessageForm>(nullptr, Request.Msg, Request.DlgType, Buttons);
    if (TForm* Active = Screen().ActiveForm())
        Form->SetPopupParent(Active->Handle());

    bool Relayout = false;
    if (!Request.KeepWrapping) {
        FitWidthToText(*Form, Request.Msg);
        Relayout = true;
    }
    TOrvCheckBox* Check = nullptr;
    if (Request.ShowCheckBox)
        Check = AddCheckBox(*Form, Request.CheckCaption, Request.CheckDefault, Relayout);

    const POINT Place = DialogPosition(Form->Width(), Form->Height());
    Form->SetBounds(Request.X >= 0 ? Request.X : Place.x, Request.Y >= 0 ? Request.Y : Place.y,
                    Form->Width(), Form->Height());

    Form->SetCaption(Application().Title() + " - " +
                     (IsBlank(Request.Title) ? StockCaption(Request.DlgType) : Request.Title));
    if (Request.HelpCtx >= 0)
        Form->SetHelpContext(Request.HelpCtx);

    if (!HasList) {
        TButton* Retry = Form->ButtonFor(mbRetry);
        TButton* Abort = Form->ButtonFor(mbAbort);
        if (Retry) {
            Form->SetActiveControl(Retry);
            if (Abort)
                SwapLeft(Retry, Abort);
        }
        if (Abort)
            Abort->SetCancel(true);
    } else {
        ApplyButtonList(*Form, Entries);
        Relayout = true;
    }
    if (Relayout)
        LayOutButtons(*Form);

    int Result = Form->ShowModal();
    if (HasList)
        Result = ListDialogResult(Result);
    if (Request.ShowCheckBox && Check && CheckBoxSettingsFile)
        WritePrivateProfileStringW(Wide(Request.IniSection).c_str(), Wide(Request.IniKey).c_str(),
                                   Wide(YesNoText(Check->Checked())).c_str(),
                                   Wide(CheckBoxSettingsFile()).c_str());
    return Result;
}
