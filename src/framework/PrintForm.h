#pragma once
// Printing a form as it looks on the screen, caption and borders included,
// on one page of the default printer.

#include "forms/Canvas.h"
#include "forms/Form.h"
#include "forms/Handles.h"

#include <windows.h>

#include <vector>

void PrintForm(TForm* Form, bool WhiteBackground);
// A new bitmap of the form's outer size; the caller owns it.
UniqueBitmap CaptureForm(TForm* Form);
// Prints a part of a device-independent bitmap in two vertical halves,
// splitting again each half the canvas refuses. Throws EPrinter when a
// refused part cannot be split any more.
void PrintInHalves(TCanvas& Canvas, int DestX, int SourceX, int DestWidth, int DestHeight,
                   int SourceWidth, int SourceHeight, const void* Bits, const BITMAPINFO* Header);

// The printed size of a BitmapWidth x BitmapHeight picture made at
// FormPixelsPerInch: true size at the printer's resolution, shrunk to the
// page only when wider than the page.
SIZE PrintedSize(int BitmapWidth, int BitmapHeight, int FormPixelsPerInch,
                 int PrinterPixelsPerInchX, int PrinterPixelsPerInchY, int PageWidth,
                 int PageHeight);

// One border band of a captured form, bounds inclusive; empty when an end
// lies before its start.
struct TBand {
    int X1, X2, Y1, Y2;
    bool Empty() const { return X2 < X1 || Y2 < Y1; }
};
// Top, left, right and bottom bands of a FormWidth x FormHeight window with
// frame FrameX x FrameY and caption CaptionHeight.
std::vector<TBand> BorderBands(int FormWidth, int FormHeight, int FrameX, int FrameY,
                               int CaptionHeight);
