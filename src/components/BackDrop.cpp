#include "components/BackDrop.h"

#include <utility>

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
    // Up, Down and the Out pairs run from StartColor; the In pairs differ per
    // axis: gdHorzIn has EndColor at the edges, gdVertIn StartColor.
    GradientFill Fill;
    Fill.FromColor = FStartColor;
    Fill.ToColor = FEndColor;
    const auto Reversed = [&] { std::swap(Fill.FromColor, Fill.ToColor); };
    switch (FDirection) {
    case gdUp:
        break;
    case gdDown:
        Reversed();
        break;
    case gdLeft:
        Fill.LeftToRight = true;
        break;
    case gdRight:
        Fill.LeftToRight = true;
        Reversed();
        break;
    case gdHorzIn:
        Fill.Mirrored = true;
        Reversed();
        break;
    case gdHorzOut:
        Fill.Mirrored = true;
        break;
    case gdVertIn:
        Fill.LeftToRight = true;
        Fill.Mirrored = true;
        break;
    default:
        Fill.LeftToRight = true;
        Fill.Mirrored = true;
        Reversed();
        break;
    }
    FillGradient(DC, Fill);
}

void TBackDrop::FillGradient(HDC DC, const GradientFill& Fill) {
    const bool LeftToRight = Fill.LeftToRight;
    const bool Mirrored = Fill.Mirrored;
    const COLORREF From = ColorToRGB(Fill.FromColor);
    const COLORREF To = ColorToRGB(Fill.ToColor);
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
