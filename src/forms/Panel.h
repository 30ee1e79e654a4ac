#pragma once
// The custom panel: a control that paints its whole area itself through
// Paint (one paint path for the screen, WM_PRINTCLIENT and PaintTo) and is
// the base of the program's own visual components.

#include "forms/Control.h"

#include <string>

class TCustomPanel : public TControl {
  public:
    // ClassName: the window class of the derived component.
    TCustomPanel(TComponent* Owner, TControl* Parent, const std::string& ClassName = "TPanel");

  protected:
    bool PaintsItself() const override { return true; }
    void Resize() override;
};
