/*
 * Puts a caption on the system's STATIC control and keeps its layout choices twice, as window
 * style bits for drawing and as fields for measuring. The setters change both, repaint where the
 * style changed and, while FAutoSize is set, end in AdjustSize. A choice changed in one place
 * alone would make the measured size differ from the drawn text.
 */
#include "forms/Label.h"
#include "base/WideText.h"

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
    // The low style bits hold one type number, not separate flags, so the whole mask is cleared
    // before the new type goes in.
    LONG_PTR Style = GetWindowLongPtrW(Handle(), GWL_STYLE) & ~static_cast<LONG_PTR>(SS_TYPEMASK);
    SetWindowLongPtrW(Handle(), GWL_STYLE, Style | (Value ? SS_LEFT : SS_LEFTNOWORDWRAP));
    Invalidate();
    if (FAutoSize)
        AdjustSize();
}

void TLabel::SetShowAccelChar(bool Value) {
    FShowAccelChar = Value;
    LONG_PTR Style = GetWindowLongPtrW(Handle(), GWL_STYLE) & ~static_cast<LONG_PTR>(SS_NOPREFIX);
    SetWindowLongPtrW(Handle(), GWL_STYLE, Style | (Value ? 0 : SS_NOPREFIX));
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
    auto Font = reinterpret_cast<HFONT>(SendMessageW(Handle(), WM_GETFONT, 0, 0));
    SelectScope Select(DC.Get(), Font ? static_cast<HGDIOBJ>(Font) : GetStockObject(SYSTEM_FONT));
    const std::wstring Caption = Wide(Text());
    // With wrapping, the present width is the limit and just the height is calculated; without it,
    // the rectangle grows from 0.
    RECT Bounds{0, 0, FWordWrap ? Width() : 0, 0};
    UINT Format = DT_CALCRECT | DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) |
                  (FShowAccelChar ? 0 : DT_NOPREFIX);
    DrawTextW(DC.Get(), Caption.empty() ? L" " : Caption.c_str(), -1, &Bounds, Format);
    SetBounds(Left(), Top(), FWordWrap ? Width() : Bounds.right, Bounds.bottom);
}

HBRUSH TLabel::CtlColor(HDC DC) {
    SetBkColor(DC, ColorToRGB(Color()));
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    return Brush();
}
