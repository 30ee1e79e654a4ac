/*
 * Prints a form by taking a picture of it and stretching that picture onto the printer's canvas.
 * PrintForm leads: it whitens the form if asked, calls CaptureForm for the bitmap, reads the
 * pixels as 24-bit rows and gets the target size from PrintedSize. The picture is sent in one
 * piece first, and PrintInHalves takes over only when that is refused. Failures leave as
 * exceptions, while the scope objects undo the temporary changes.
 */
#include "framework/PrintForm.h"

#include "forms/Application.h"
#include "forms/Printer.h"
#include "forms/Screen.h"

#include <stdexcept>

namespace {

// StretchDIBits gives the number of lines copied; zero and GDI_ERROR both count as refused.
// GDI_ERROR is unsigned, so it is cast to compare as -1.
bool Drawn(int Lines) {
    return Lines != 0 && Lines != static_cast<int>(GDI_ERROR);
}

// Makes the form white for the print and gives it back its colour after.
class WhiteScope {
  public:
    WhiteScope(TForm* Form, bool Active) : FForm(Active ? Form : nullptr) {
        if (FForm) {
            FSaved = FForm->Color();
            FForm->SetColor(clWhite);
            // The borders are read off the screen: it must show white first.
            FForm->Update();
        }
    }
    WhiteScope(const WhiteScope&) = delete;
    WhiteScope& operator=(const WhiteScope&) = delete;
    ~WhiteScope() {
        if (FForm) {
            try {
                FForm->SetColor(FSaved);
            } catch (...) {
                // A destructor must not throw; the colour stays white.
            }
        }
    }

  private:
    // Null when no whitening was asked for, which makes the destructor do nothing.
    TForm* FForm;
    TColor FSaved = clBtnFace;
};

bool SizeableBorder(const TForm* Form) {
    return Form->BorderStyle() == bsSizeable || Form->BorderStyle() == bsSizeToolWin;
}

} // namespace

SIZE PrintedSize(int BitmapWidth, int BitmapHeight, int FormPixelsPerInch,
                 int PrinterPixelsPerInchX, int PrinterPixelsPerInchY, int PageWidth,
                 int PageHeight) {
    // An 800 x 600 picture at 96 per inch becomes 5000 x 3750 on a printer with 600 per inch.
    SIZE Result{MulDiv(BitmapWidth, PrinterPixelsPerInchX, FormPixelsPerInch),
                MulDiv(BitmapHeight, PrinterPixelsPerInchY, FormPixelsPerInch)};
    if (Result.cx > PageWidth) {
        // The width the picture would have at full page height. If that is narrower than the page,
        // the height is the tighter limit; otherwise the width is. On a 4800 x 6800 page, 800 x
        // 600 gives 9067 here, so the result is 4800 x 3600.
        int FittedWidth = MulDiv(BitmapWidth, PageHeight, BitmapHeight);
        if (FittedWidth < PageWidth) {
            Result.cx = FittedWidth;
            Result.cy = PageHeight;
        } else {
            Result.cx = PageWidth;
            Result.cy = MulDiv(BitmapHeight, PageWidth, BitmapWidth);
        }
    }
    return Result;
}

std::vector<TBand> BorderBands(int FormWidth, int FormHeight, int FrameX, int FrameY,
                               int CaptionHeight) {
    // The last row of the top band, where the side bands begin. A 400 x 300 window with a 4 x 4
    // frame and a caption of 19 has Top 22: the top band covers rows 0 to 22, the bottom band rows
    // 296 to 299. Bands overlap at their ends, which merely copies the same pixels twice.
    int Top = FrameY + CaptionHeight - 1;
    return {{0, FormWidth - 1, 0, Top},
            {0, FrameX, Top, FormHeight - 1},
            {FormWidth - FrameX, FormWidth - 1, Top, FormHeight - 1},
            {0, FormWidth - 1, FormHeight - FrameY, FormHeight - 1}};
}

UniqueBitmap CaptureForm(TForm* Form) {
    int FormWidth = Form->Width();
    int FormHeight = Form->Height();
    UniqueBitmap Bitmap;
    {
        WindowDC ScreenDC(nullptr);
        // Made from the screen's context because a fresh memory context would give a monochrome
        // bitmap.
        Bitmap.Reset(CreateCompatibleBitmap(ScreenDC.Get(), FormWidth, FormHeight));
    }
    if (!Bitmap)
        throw std::runtime_error("The form could not be captured.");
    MemoryDC Canvas;
    if (!Canvas)
        throw std::runtime_error("The form could not be captured.");
    // Selected ends with this function, before PrintForm calls GetDIBits, which needs a bitmap
    // that is not selected into a context.
    SelectScope Selected(Canvas.Get(), Bitmap.Get());

    int Caption = GetSystemMetrics(SM_CYCAPTION);
    // Lays the form's background below the caption first; the painted controls and the border
    // bands then go over it.
    RECT Fill{0, Caption, FormWidth, FormHeight};
    FillRect(Canvas.Get(), &Fill, Form->Brush());

    bool Sizeable = SizeableBorder(Form);
    // Sizeable windows have a different frame thickness from fixed ones, and both the painting
    // offset and the bands depend on it.
    int FrameX = GetSystemMetrics(Sizeable ? SM_CXFRAME : SM_CXDLGFRAME);
    int FrameY = GetSystemMetrics(Sizeable ? SM_CYFRAME : SM_CYDLGFRAME);

    // The client area and the controls in one operation.
    Form->PaintTo(Canvas.Get(), FrameX - 2, FrameY + Caption - 1);

    // The frame and caption are the system's: read them off the screen.
    WindowDC Source(Form->Handle(), WindowDC::Area::Whole);
    if (!Source)
        throw std::runtime_error("The form could not be captured.");
    for (const TBand& Band : BorderBands(FormWidth, FormHeight, FrameX, FrameY, Caption))
        for (int Y = Band.Y1; Y <= Band.Y2; ++Y)
            for (int X = Band.X1; X <= Band.X2; ++X)
                SetPixel(Canvas.Get(), X, Y, GetPixel(Source.Get(), X, Y));
    return Bitmap;
}

void PrintInHalves(TCanvas& Canvas, int DestX, int SourceX, int DestWidth, int DestHeight,
                   int SourceWidth, int SourceHeight, const void* Bits, const BITMAPINFO* Header) {
    // Only the width is divided; each part keeps the full height. The two halves are tried
    // separately, so one that is accepted is not split further.
    int DestLeft = DestWidth / 2;
    int SourceLeft = SourceWidth / 2;
    // A half under one pixel cannot be printed: splitting on would never end.
    if (DestLeft < 1 || SourceLeft < 1)
        throw EPrinter("The printer cannot print the picture of the form.");
    if (!Drawn(Canvas.StretchDIBits(DestX, 0, DestLeft, DestHeight, SourceX, 0, SourceLeft,
                                    SourceHeight, Bits, Header)))
        PrintInHalves(Canvas, DestX, SourceX, DestLeft, DestHeight, SourceLeft, SourceHeight, Bits,
                      Header);
    // The right half takes the remainder, so odd widths lose no column: 101 splits into 50 and 51.
    if (!Drawn(Canvas.StretchDIBits(DestX + DestLeft, 0, DestWidth - DestLeft, DestHeight,
                                    SourceX + SourceLeft, 0, SourceWidth - SourceLeft, SourceHeight,
                                    Bits, Header)))
        PrintInHalves(Canvas, DestX + DestLeft, SourceX + SourceLeft, DestWidth - DestLeft,
                      DestHeight, SourceWidth - SourceLeft, SourceHeight, Bits, Header);
}

void PrintForm(TForm* Form, bool WhiteBackground) {
    CursorScope Hourglass(crHourGlass);
    // Must precede CaptureForm, which would otherwise picture the form in its usual colour.
    WhiteScope White(Form, WhiteBackground);
    TPrinter& Target = Printer();
    PrintJob Job(Target, Application().Title());

    UniqueBitmap Bitmap = CaptureForm(Form);
    BITMAP Info{};
    if (!GetObjectA(Bitmap.Get(), sizeof(Info), &Info))
        throw EPrinter("The picture of the form could not be read.");

    // 24-bit RGB rows: every driver takes them, and no colour table is needed.
    std::vector<BITMAPINFO> Header(1);
    BITMAPINFOHEADER& Format = Header[0].bmiHeader;
    Format.biSize = sizeof(Format);
    Format.biWidth = Info.bmWidth;
    Format.biHeight = Info.bmHeight;
    Format.biPlanes = 1;
    Format.biBitCount = 24;
    Format.biCompression = BI_RGB;
    // Bitmap rows are padded to a multiple of four bytes: 101 pixels need 303 bytes and take 304.
    int Stride = ((Info.bmWidth * 3 + 3) / 4) * 4;
    std::vector<BYTE> Bits(static_cast<size_t>(Stride) * Info.bmHeight);
    {
        WindowDC ScreenDC(nullptr);
        if (GetDIBits(ScreenDC.Get(), Bitmap.Get(), 0, Info.bmHeight, Bits.data(), Header.data(),
                      DIB_RGB_COLORS) == 0)
            throw EPrinter("The picture of the form could not be read.");
    }
    int BitmapWidth = Format.biWidth;
    // A negative height marks rows stored top down; the size calculation needs the plain number.
    int BitmapHeight = Format.biHeight < 0 ? -Format.biHeight : Format.biHeight;

    SIZE Size =
        PrintedSize(BitmapWidth, BitmapHeight, Form->PixelsPerInch(), Target.PixelsPerInchX(),
                    Target.PixelsPerInchY(), Target.PageWidth(), Target.PageHeight());
    TCanvas& Canvas = Target.Canvas();
    // Bits and Header must stay alive through the halving too, since every part is drawn from the
    // same pixels.
    if (!Drawn(Canvas.StretchDIBits(0, 0, Size.cx, Size.cy, 0, 0, BitmapWidth, BitmapHeight,
                                    Bits.data(), Header.data())))
        PrintInHalves(Canvas, 0, 0, Size.cx, Size.cy, BitmapWidth, BitmapHeight, Bits.data(),
                      Header.data());
    // Leaving: pixel data, header, bitmap, then the job; then colour and cursor.
}
