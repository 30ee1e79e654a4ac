#pragma once
// A drawing surface over a device context it does not own. Stretching a
// device-independent bitmap is virtual so tests can stand in for a driver
// that refuses large pictures.

#include <windows.h>

class TCanvas {
  public:
    explicit TCanvas(HDC DC) : FDC(DC) {}
    virtual ~TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    HDC Handle() const { return FDC; }

    // StretchDIBits with RGB colours and a plain copy: the scan lines
    // drawn, 0 (or GDI_ERROR) when nothing was drawn.
    virtual int StretchDIBits(int DestX, int DestY, int DestWidth, int DestHeight, int SourceX,
                              int SourceY, int SourceWidth, int SourceHeight, const void* Bits,
                              const BITMAPINFO* Header);

  private:
    HDC FDC;
};
