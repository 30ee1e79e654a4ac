#include "forms/Memo.h"

TMemo::TMemo(TComponent* Owner, TControl* Parent, const TMemoStyle& Style)
    : TControl(Owner, Parent) {
    SetColor(Style.Color);
    TCreateParams Params;
    Params.ClassName = "TMemo";
    Params.BaseClass = "EDIT";
    Params.Style = WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL;
    if (Style.ReadOnly)
        Params.Style |= ES_READONLY;
    // Without a horizontal scroll the edit control wraps unless told not to.
    if (!Style.WordWrap)
        Params.Style |= ES_AUTOHSCROLL;
    if (Style.TabStop)
        Params.Style |= WS_TABSTOP;
    if (Style.ScrollBars == ssVertical || Style.ScrollBars == ssBoth)
        Params.Style |= WS_VSCROLL;
    if (Style.ScrollBars == ssHorizontal || Style.ScrollBars == ssBoth)
        Params.Style |= WS_HSCROLL;
    Params.ExStyle = WS_EX_CLIENTEDGE;
    CreateHandle(Params);
    // No length limit beyond the system's own.
    SendMessageA(Handle(), EM_LIMITTEXT, 0, 0);
}

bool TMemo::ReadOnly() const {
    return (GetWindowLongPtrA(Handle(), GWL_STYLE) & ES_READONLY) != 0;
}

void TMemo::Append(const std::string& Text) {
    const LRESULT End = GetWindowTextLengthA(Handle());
    SendMessageA(Handle(), EM_SETSEL, End, End);
    SendMessageA(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Text.c_str()));
}

HBRUSH TMemo::CtlColor(HDC DC) {
    SetBkColor(DC, ColorToRGB(Color()));
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    return Brush();
}
