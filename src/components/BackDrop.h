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
    // How the colours run: FromColor first, then towards ToColor.
    struct GradientFill {
        TColor FromColor = clBlack;
        TColor ToColor = clBlack;
        // Vertical strips from the left; else horizontal ones from the top.
        bool LeftToRight = false;
        // From both edges in to the middle: 128 pairs of strips, not 256.
        bool Mirrored = false;
    };
    // Paints the client area with 256 strips as Fill says.
    void FillGradient(HDC DC, const GradientFill& Fill);

  private:
    GradientDirection FDirection;
    TColor FStartColor;
    TColor FEndColor;
};
