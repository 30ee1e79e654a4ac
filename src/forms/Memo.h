#pragma once
// A multi-line text box.

#include "forms/Control.h"

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

struct TMemoStyle {
    bool ReadOnly = false;
    bool WordWrap = true;
    bool TabStop = true;
    TScrollStyle ScrollBars = ssNone;
    TColor Color = clWindow;
};

class TMemo : public TControl {
  public:
    TMemo(TComponent* Owner, TControl* Parent, const TMemoStyle& Style = {});

    bool ReadOnly() const;

  protected:
    HBRUSH CtlColor(HDC DC) override;
};
