#pragma once
// A panel that paints its whole area with a two-colour gradient in one of
// eight directions, and nothing else. By default it fills its parent.

#include "forms/Panel.h"

#include <cstdint>

enum GradientDirection : std::uint8_t {
    gdUp,
    gdDown,
    gdLeft,
    gdRight,
    gdHorzIn,
    gdHorzOut,
    gdVertIn,
    gdVertOut
};

class TBackDrop : public TCustomPanel {
  public:
    TBackDrop(TComponent* Owner, TControl* Parent);

    GradientDirection Direction() const { return FDirection; }
    void SetDirection(GradientDirection Value);
    TColor StartColor() const { return FStartColor; }
    void SetStartColor(TColor Value);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor Value);

  protected:
    void Paint(HDC DC) override;
    // Paints 256 strips (128 pairs when Mirrored) from FromColor to ToColor:
    // horizontal strips from the top down, or vertical ones from the left
    // when LeftToRight.
    void FillGradient(HDC DC, TColor FromColor, TColor ToColor, bool LeftToRight, bool Mirrored);

  private:
    GradientDirection FDirection;
    TColor FStartColor;
    TColor FEndColor;
};
