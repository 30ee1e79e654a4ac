#include "forms/Label.h"

TLabel::TLabel(TComponent* Owner, TControl* Parent) : TControl(Owner, Parent) {
    TCreateParams Params;
    Params.ClassName = "TLabel";
    Params.BaseClass = "STATIC";
    Params.Style = WS_VISIBLE | SS_LEFTNOWORDWRAP;
    CreateHandle(Params);
}

void TLabel::SetCaption(const std::string& Value) {
    SetText(Value);
    if (FAutoSize)
        AdjustSize();
}

void TLabel::SetWordWrap(bool Value) {
    FWordWrap = Value;
    LONG_PTR Style = GetWindowLongPtrA(Handle(), GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
    SetWindowLongPtrA(Handle(), GWL_STYLE, Style | (Value ? SS_LEFT : SS_LEFTNOWORDWRAP));
    Invalidate();
    if (FAutoSize)
        AdjustSize();
}

void TLabel::SetShowAccelChar(bool Value) {
    FShowAccelChar = Value;
    LONG_PTR Style = GetWindowLongPtrA(Handle(), GWL_STYLE) & ~static_cast<LONG_PTR>(SS_NOPREFIX);
    SetWindowLongPtrA(Handle(), GWL_STYLE, Style | (Value ? 0 : SS_NOPREFIX));
    Invalidate();
    if (FAutoSize)
        AdjustSize();
}

void TLabel::SetAutoSize(bool Value) {
    FAutoSize = Value;
    if (Value)
        AdjustSize();
}

void TLabel::AdjustSize() {
    WindowDC DC(Handle());
    auto Font = reinterpret_cast<HFONT>(SendMessageA(Handle(), WM_GETFONT, 0, 0));
    SelectScope Select(DC.Get(), Font ? static_cast<HGDIOBJ>(Font) : GetStockObject(SYSTEM_FONT));
    std::string Caption = Text();
    RECT Bounds{0, 0, FWordWrap ? Width() : 0, 0};
    UINT Format = DT_CALCRECT | DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) |
                  (FShowAccelChar ? 0 : DT_NOPREFIX);
    DrawTextA(DC.Get(), Caption.empty() ? " " : Caption.c_str(), -1, &Bounds, Format);
    SetBounds(Left(), Top(), FWordWrap ? Width() : Bounds.right, Bounds.bottom);
}

HBRUSH TLabel::CtlColor(HDC DC) {
    SetBkColor(DC, ColorToRGB(Color()));
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    return Brush();
}
