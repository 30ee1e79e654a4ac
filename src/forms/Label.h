#pragma once
// A static text. With AutoSize it takes the size of its text: the height of
// the wrapped lines when WordWrap is on, else width and height of the lines.

#include "forms/Control.h"

class TLabel : public TControl {
  public:
    TLabel(TComponent* Owner, TControl* Parent);

    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& Value);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // False shows "&" as it is instead of underlining the next character.
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    // Fits the size to the text now (AutoSize does it on every change).
    void AdjustSize();

  protected:
    HBRUSH CtlColor(HDC DC) override;

  private:
    bool FWordWrap = false;
    bool FAutoSize = true;
    bool FShowAccelChar = true;
};
