#pragma once
// A multi-line text box.

#include "forms/Control.h"

#include <string>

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
    // Adds Text at the end. Unlike setting the whole text again, the control
    // lays out only the new part, so a long log costs no more per line.
    void Append(const std::string& Text);

  protected:
    HBRUSH CtlColor(HDC DC) override;
};
