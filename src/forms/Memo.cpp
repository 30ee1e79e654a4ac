/*
 * Sets up the system's multi-line EDIT control from a TMemoStyle and then leaves the text and the
 * read-only state to that control. ReadOnly therefore asks the window's style, and Append edits
 * through messages instead of keeping a copy of the text.
 */
#include "forms/Memo.h"
#include "base/WideText.h"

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
    SendMessageW(Handle(), EM_LIMITTEXT, 0, 0);
}

bool TMemo::ReadOnly() const {
    return (GetWindowLongPtrW(Handle(), GWL_STYLE) & ES_READONLY) != 0;
}

void TMemo::Append(const std::string& Text) {
    const LRESULT End = GetWindowTextLengthW(Handle());
    // Equal start and end make an empty selection behind the last character, so the replacement
    // below inserts and overwrites nothing. It also works in a read-only control, and FALSE keeps
    // it out of the undo buffer.
    SendMessageW(Handle(), EM_SETSEL, End, End);
    const std::wstring Added = Wide(Text);
    SendMessageW(Handle(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Added.c_str()));
}

HBRUSH TMemo::CtlColor(HDC DC) {
    SetBkColor(DC, ColorToRGB(Color()));
    SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
    return Brush();
}
