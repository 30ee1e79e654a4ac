#include "components/CheckBox.h"

#include "forms/Form.h"
#include "forms/Screen.h"
#include "text/StringHelpers.h"

TOrvCheckBox::TOrvCheckBox(TComponent* Owner, TControl* Parent) : TControl(Owner, Parent) {
    TCreateParams Params;
    Params.ClassName = "TOrvCheckBox";
    Params.BaseClass = "BUTTON";
    // Not an automatic check box: every change of state goes through
    // SetState, so OnClick comes the same way for clicks, keys and code.
    Params.Style = WS_VISIBLE | WS_TABSTOP | BS_3STATE;
    Params.Width = 97;
    Params.Height = 17;
    CreateHandle(Params);
    SetAutoWidth(true);
}

int TOrvCheckBox::CanvasTextWidth(const std::string& Text) const {
    if (auto* Form = dynamic_cast<TForm*>(Owner()))
        return Form->TextWidth(Text);
    TForm* Form = OwnerForm();
    return Form ? Form->TextWidth(Text) : 0;
}

void TOrvCheckBox::AdjustWidth() {
    const std::string Text = Caption();
    SetWidth(Text.empty() ? 16 : CanvasTextWidth(Text) + 29);
}

// The width follows the caption only while a form designer edits the
// control; we have none, so at run time callers use AdjustWidth.
void TOrvCheckBox::SetCaption(const std::string& Value) {
    SetText(Value);
}

void TOrvCheckBox::SetAutoWidth(bool Value) {
    if (Value == FAutoWidth)
        return;
    FAutoWidth = Value;
}

void TOrvCheckBox::SetFontColor(TColor Value) {
    if (Value == FFontColor)
        return;
    FFontColor = Value;
    Invalidate();
}

void TOrvCheckBox::SetAlignment(TLeftRight Value) {
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    LONG_PTR Style = GetWindowLongPtrW(Handle(), GWL_STYLE) & ~static_cast<LONG_PTR>(BS_LEFTTEXT);
    SetWindowLongPtrW(Handle(), GWL_STYLE, Style | (Value == taLeftJustify ? BS_LEFTTEXT : 0));
    Invalidate();
}

void TOrvCheckBox::SetState(TCheckBoxState Value) {
    if (Value == FState)
        return;
    FState = Value;
    static const WPARAM kChecks[] = {BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE};
    SendMessageW(Handle(), BM_SETCHECK, kChecks[Value], 0);
    if (OnClick)
        OnClick(this);
}

void TOrvCheckBox::Toggle() {
    switch (FState) {
    case cbUnchecked:
        SetState(FAllowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    case cbGrayed:
        SetState(cbChecked);
        break;
    }
}

bool TOrvCheckBox::Command(WORD NotifyCode) {
    if (NotifyCode != BN_CLICKED)
        return false;
    Toggle();
    return true;
}

void TOrvCheckBox::KeyPress(char& Key) {
    if (Key == '+' || Key == '-') {
        SetChecked(Key == '+');
        Key = '\0';
        return;
    }
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

RECT TOrvCheckBox::CaptionMarkRect() const {
    RECT Mark{};
    GetClientRect(Handle(), &Mark);
    const int TextWidth = CanvasTextWidth(Caption());
    if (FAlignment == taRightJustify) {
        Mark.left += 17;
        Mark.right = Mark.left + TextWidth + 2;
    } else {
        Mark.left = 0;
        Mark.right = TextWidth + 3;
    }
    if (Screen().PixelsPerInch() == 96)
        InflateRect(&Mark, 0, -1);
    return Mark;
}

void TOrvCheckBox::DrawFocusMarks() {
    WindowDC DC(Handle(), WindowDC::Area::Whole);
    if (!DC)
        return;
    RECT Client{};
    GetClientRect(Handle(), &Client);
    const RECT Caption = CaptionMarkRect();
    SelectScope Select(DC.Get(), Brush());
    SetBkColor(DC.Get(), ColorToRGB(Color()));
    if (!IsBlank(this->Caption()))
        DrawFocusRect(DC.Get(), &Caption);
    DrawFocusRect(DC.Get(), &Client);
}

HBRUSH TOrvCheckBox::CtlColor(HDC DC) {
    SetBkColor(DC, ColorToRGB(Color()));
    SetTextColor(DC, ColorToRGB(FFontColor));
    return Brush();
}

namespace {
TShiftState CurrentShiftState() {
    TShiftState Shift = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        Shift |= ssShift;
    if (GetKeyState(VK_MENU) < 0)
        Shift |= ssAlt;
    if (GetKeyState(VK_CONTROL) < 0)
        Shift |= ssCtrl;
    return Shift;
}
} // namespace

// True when the handler swallowed the key.
bool TOrvCheckBox::KeyEvent(const TKeyEvent& Event, WPARAM WParam) {
    if (!Event)
        return false;
    WORD Key = static_cast<WORD>(WParam);
    Event(this, Key, CurrentShiftState());
    return Key == 0;
}

LRESULT TOrvCheckBox::WndProc(UINT Message, WPARAM WParam, LPARAM LParam) {
    switch (Message) {
    case WM_CHAR: {
        // The window is a Unicode one: a character beyond ASCII is no key
        // the handler knows, and goes on as it came.
        if (WParam >= 0x80)
            break;
        char Key = static_cast<char>(WParam);
        KeyPress(Key);
        if (Key == '\0')
            return 0;
        return TControl::WndProc(Message, static_cast<unsigned char>(Key), LParam);
    }
    case WM_KEYDOWN:
        if (KeyEvent(OnKeyDown, WParam))
            return 0;
        break;
    case WM_KEYUP:
        if (KeyEvent(OnKeyUp, WParam))
            return 0;
        break;
    case WM_SETFOCUS: {
        LRESULT Result = TControl::WndProc(Message, WParam, LParam);
        DrawFocusMarks();
        if (OnEnter)
            OnEnter(this);
        return Result;
    }
    case WM_KILLFOCUS: {
        LRESULT Result = TControl::WndProc(Message, WParam, LParam);
        if (OnExit)
            OnExit(this);
        return Result;
    }
    case WM_PAINT: {
        LRESULT Result = TControl::WndProc(Message, WParam, LParam);
        if (Focused())
            DrawFocusMarks();
        return Result;
    }
    }
    return TControl::WndProc(Message, WParam, LParam);
}
