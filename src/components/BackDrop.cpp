#include "components/BackDrop.h"

TBackDrop::TBackDrop(TComponent* Owner, TControl* Parent)
    : TCustomPanel(Owner, Parent, "TBackDrop"), FDirection(gdUp), FStartColor(13408512),
      FEndColor(16777215) {
    SetAlign(alClient);
}

void TBackDrop::SetDirection(GradientDirection Value) {
    if (Value == FDirection)
        return;
    FDirection = Value;
    Repaint();
}

void TBackDrop::SetStartColor(TColor Value) {
    if (Value == FStartColor)
        return;
    FStartColor = Value;
    Repaint();
}

void TBackDrop::SetEndColor(TColor Value) {
    if (Value == FEndColor)
        return;
    FEndColor = Value;
    Repaint();
}

void TBackDrop::Paint(HDC DC) {
    // The In and Out pairs differ per axis: gdHorzIn has EndColor at the
    // edges, gdVertIn StartColor.
    switch (FDirection) {
    case gdUp:
        FillGradient(DC, FStartColor, FEndColor, false, false);
        break;
    case gdDown:
        FillGradient(DC, FEndColor, FStartColor, false, false);
        break;
    case gdLeft:
        FillGradient(DC, FStartColor, FEndColor, true, false);
        break;
    case gdRight:
        FillGradient(DC, FEndColor, FStartColor, true, false);
        break;
    case gdHorzIn:
        FillGradient(DC, FEndColor, FStartColor, false, true);
        break;
    case gdHorzOut:
        FillGradient(DC, FStartColor, FEndColor, false, true);
        break;
    case gdVertIn:
        FillGradient(DC, FStartColor, FEndColor, true, true);
        break;
    default:
        FillGradient(DC, FEndColor, FStartColor, true, true);
        break;
    }
}

void TBackDrop::FillGradient(HDC DC, TColor FromColor, TColor ToColor, bool LeftToRight,
                             bool Mirrored) {
    const COLORREF From = ColorToRGB(FromColor);
    const COLORREF To = ColorToRGB(ToColor);
    const int Red = GetRValue(From), Green = GetGValue(From), Blue = GetBValue(From);
    const int RedStep = GetRValue(To) - Red;
    const int GreenStep = GetGValue(To) - Green;
    const int BlueStep = GetBValue(To) - Blue;

    SavedDC Saved(DC);
    SetROP2(DC, R2_COPYPEN);

    RECT Client{};
    GetClientRect(Handle(), &Client);
    const int Extent = LeftToRight ? Client.right : Client.bottom;
    RECT Strip = Client;
    LONG& Start = LeftToRight ? Strip.left : Strip.top;
    LONG& End = LeftToRight ? Strip.right : Strip.bottom;

    // 256 slots whatever the size: a small control skips empty ones, a large
    // one gets slots several pixels wide.
    const int Steps = Mirrored ? 127 : 255;
    for (int I = 0; I <= Steps; ++I) {
        UniqueBrush Brush(CreateSolidBrush(RGB(Red + MulDiv(I, RedStep, Steps),
                                               Green + MulDiv(I, GreenStep, Steps),
                                               Blue + MulDiv(I, BlueStep, Steps))));
        Start = MulDiv(I, Extent, 256);
        End = MulDiv(I + 1, Extent, 256);
        FillRect(DC, &Strip, Brush.Get());
        if (Mirrored) {
            Start = MulDiv(255 - I, Extent, 256);
            End = MulDiv(256 - I, Extent, 256);
            FillRect(DC, &Strip, Brush.Get());
        }
    }
}
