/*
 * Checks how a form's picture is sized for a page, sent to a printer in pieces and captured from
 * the screen. Sizing and border geometry are compared with tables of numbers. Sending goes through
 * a canvas that refuses wide stretches and records those it accepts, which shows how PrintInHalves
 * splits the work. The last test shows a real window, so it needs a display and a running message
 * loop, and compares the captured bitmap with that window pixel by pixel.
 */
#include "framework/PrintForm.h"

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Printer.h"
#include "support/AppPump.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct FitCase {
    const char* Name;
    int BitmapWidth, BitmapHeight, FormPpi, PrinterPpi, PageWidth, PageHeight;
    int Width, Height;
};

TEST(PrintForm, PrintedSizeFitsOnlyWhatIsTooWide) {
    // The first row, 800 by 1200, would print at 5000 by 7500. Narrowed to 4800 it would still be
    // 7200 high, so the height becomes 6000 and the width 800 * 6000 / 1200 = 4000. The fourth row
    // is only 3125 wide and keeps its 12500 rows, because height alone does not trigger fitting.
    const FitCase Cases[] = {
        // 800 px at 96 ppi is 5000 printer pixels: too wide for 4800.
        {"fitted to the page height", 800, 1200, 96, 600, 4800, 6000, 4000, 6000},
        {"fitted to the page width", 800, 600, 96, 600, 4800, 6000, 4800, 3600},
        {"height fit exactly the page width goes to the width", 800, 1000, 96, 600, 4800, 6000,
         4800, 6000},
        {"fits the width, taller than the page: true size", 500, 2000, 96, 600, 4800, 6000, 3125,
         12500},
        {"exactly the page width", 768, 100, 96, 600, 4800, 6000, 4800, 625},
        // MulDiv rounds to the nearest: 101 * 600 / 96 = 631.25, 7 * 600 / 96 = 43.75.
        {"rounded to the nearest", 101, 7, 96, 600, 4800, 6000, 631, 44},
        {"scaled form at 120 ppi", 600, 300, 120, 300, 2400, 3300, 1500, 750},
    };
    for (const FitCase& Case : Cases) {
        SIZE Size = PrintedSize(Case.BitmapWidth, Case.BitmapHeight, Case.FormPpi, Case.PrinterPpi,
                                Case.PrinterPpi, Case.PageWidth, Case.PageHeight);
        EXPECT_EQ(Size.cx, Case.Width) << Case.Name;
        EXPECT_EQ(Size.cy, Case.Height) << Case.Name;
    }
}

// The two resolutions differ: 200 * 300 / 96 and 100 * 600 / 96 both give 625, so swapping them
// would show at once.
TEST(PrintForm, PrintedSizeUsesEachAxisResolution) {
    SIZE Size = PrintedSize(200, 100, 96, 300, 600, 4800, 6000);
    EXPECT_EQ(Size.cx, 625);
    EXPECT_EQ(Size.cy, 625);
}

// A driver that takes only stretches up to Limit printer pixels wide.
class NarrowCanvas : public TCanvas {
  public:
    struct Slice {
        int DestX, DestWidth, SourceX, SourceWidth;
    };
    explicit NarrowCanvas(int Limit) : TCanvas(nullptr), FLimit(Limit) {}
    // Returning 0 is the refusal that makes the caller split; an accepted stretch returns its row
    // count, which is not zero. The fixed rows and heights hold the caller to splitting across the
    // width only. Pixel data and header are ignored, so the tests can pass null bits.
    int StretchDIBits(int DestX, int DestY, int DestWidth, int DestHeight, int SourceX, int SourceY,
                      int SourceWidth, int SourceHeight, const void*, const BITMAPINFO*) override {
        ++Calls;
        EXPECT_EQ(DestY, 0);
        EXPECT_EQ(SourceY, 0);
        EXPECT_EQ(DestHeight, 600);
        EXPECT_EQ(SourceHeight, 100);
        if (DestWidth > FLimit)
            return 0;
        Printed.push_back({DestX, DestWidth, SourceX, SourceWidth});
        return SourceHeight;
    }
    std::vector<Slice> Printed;
    // Counts refused stretches too, which Printed leaves out.
    int Calls = 0;

  private:
    int FLimit;
};

TEST(PrintForm, HalvesMeetWithoutGapOrOverlap) {
    struct Case {
        int DestWidth, SourceWidth, Limit;
        size_t Slices;
    };
    // Halving 4801 against a limit of 1000 goes through 2400 and 2401, then 1200 and 1201, and
    // fits at 600 or 601, which makes 8 slices.
    const Case Cases[] = {
        {5000, 800, 2500, 2},  {5000, 800, 4999, 2}, {4801, 799, 1000, 8},
        {1001, 1001, 1, 1001}, {3, 2, 2, 2},
    };
    BITMAPINFO Header{};
    for (const Case& C : Cases) {
        NarrowCanvas Canvas(C.Limit);
        PrintInHalves(Canvas, 0, 0, C.DestWidth, 600, C.SourceWidth, 100, nullptr, &Header);
        auto Slices = Canvas.Printed;
        EXPECT_EQ(Slices.size(), C.Slices) << C.DestWidth << " limit " << C.Limit;
        // Sorted by page position, so this check does not depend on the order in which the halves
        // were sent.
        std::sort(Slices.begin(), Slices.end(),
                  [](const auto& A, const auto& B) { return A.DestX < B.DestX; });
        int NextDest = 0;
        int NextSource = 0;
        for (const auto& Slice : Slices) {
            EXPECT_EQ(Slice.DestX, NextDest) << "gap or overlap on the page";
            EXPECT_EQ(Slice.SourceX, NextSource) << "source column skipped or repeated";
            EXPECT_GE(Slice.DestWidth, 1);
            EXPECT_LE(Slice.DestWidth, C.Limit);
            NextDest += Slice.DestWidth;
            NextSource += Slice.SourceWidth;
        }
        EXPECT_EQ(NextDest, C.DestWidth);
        EXPECT_EQ(NextSource, C.SourceWidth);
    }
}

// The right half starts at 10 + 2499 = 2509 on the page and at 3 + 399 = 402 in the bitmap. The
// slices are not sorted here, so the left half must also be sent first.
TEST(PrintForm, OddWidthGivesTheExtraColumnToTheRight) {
    NarrowCanvas Canvas(2500);
    BITMAPINFO Header{};
    PrintInHalves(Canvas, 10, 3, 4999, 600, 799, 100, nullptr, &Header);
    ASSERT_EQ(Canvas.Printed.size(), 2u);
    EXPECT_EQ(Canvas.Printed[0].DestX, 10);
    EXPECT_EQ(Canvas.Printed[0].DestWidth, 2499);
    EXPECT_EQ(Canvas.Printed[0].SourceX, 3);
    EXPECT_EQ(Canvas.Printed[0].SourceWidth, 399);
    EXPECT_EQ(Canvas.Printed[1].DestX, 2509);
    EXPECT_EQ(Canvas.Printed[1].DestWidth, 2500);
    EXPECT_EQ(Canvas.Printed[1].SourceX, 402);
    EXPECT_EQ(Canvas.Printed[1].SourceWidth, 400);
}

TEST(PrintForm, ARefusingDriverEndsInAPrintingError) {
    BITMAPINFO Header{};
    // The canvas would accept a width of 0, since 0 is not above its limit, so the empty Printed
    // list shows that PrintInHalves rejects that width before drawing. Nine halvings take 800
    // columns down to a single one, so a descent along one side stays under 16 calls.
    for (int DestWidth : {5000, 1, 2, 0}) {
        NarrowCanvas Canvas(0);
        EXPECT_THROW(PrintInHalves(Canvas, 0, 0, DestWidth, 600, 800, 100, nullptr, &Header),
                     EPrinter)
            << DestWidth;
        EXPECT_TRUE(Canvas.Printed.empty());
        // Stops at the first half that cannot be split: no endless descent.
        EXPECT_LE(Canvas.Calls, 16);
    }
    // Wider on the page than in the bitmap: the source runs out first.
    NarrowCanvas Canvas(100);
    // The left half of 3 columns is 1, still 2500 printer pixels wide, and one column cannot be
    // divided further.
    EXPECT_THROW(PrintInHalves(Canvas, 0, 0, 5000, 600, 3, 100, nullptr, &Header), EPrinter);
}

TEST(PrintForm, BorderBandsAndEmptyOnes) {
    auto Bands = BorderBands(300, 200, 4, 4, 19);
    ASSERT_EQ(Bands.size(), 4u);
    // Both ends of a band are inclusive. The top band covers frame plus caption, 4 + 19 = 23 rows,
    // so it ends at 22. The left band runs to column 4, one more than the frame's width, while the
    // right one starts at 300 - 4 = 296.
    const TBand Expected[] = {
        {0, 299, 0, 22}, {0, 4, 22, 199}, {296, 299, 22, 199}, {0, 299, 196, 199}};
    for (int Index = 0; Index < 4; ++Index) {
        EXPECT_EQ(Bands[Index].X1, Expected[Index].X1) << Index;
        EXPECT_EQ(Bands[Index].X2, Expected[Index].X2) << Index;
        EXPECT_EQ(Bands[Index].Y1, Expected[Index].Y1) << Index;
        EXPECT_EQ(Bands[Index].Y2, Expected[Index].Y2) << Index;
        EXPECT_FALSE(Bands[Index].Empty()) << Index;
    }
    // No frame and no caption: only the one-pixel left column is left.
    auto Bare = BorderBands(300, 200, 0, 0, 0);
    EXPECT_TRUE(Bare[0].Empty());
    EXPECT_FALSE(Bare[1].Empty());
    EXPECT_TRUE(Bare[2].Empty());
    EXPECT_TRUE(Bare[3].Empty());
}

class CaptureTestForm : public TForm {
  public:
    explicit CaptureTestForm(TComponent* Owner, TFormBorderStyle Border)
        : TForm(Owner, Design(Border)) {
        auto* Button = Own<TButton>(this);
        Button->SetCaption("Print me");
        Button->SetBounds(20, 20, 100, 30);
    }
    // Static because the constructor calls it for the base class's argument, before the form
    // itself exists.
    static TFormDesign Design(TFormBorderStyle Border) {
        TFormDesign Result = TestFormDesign("Capture Form", 260, 140);
        Result.BorderStyle = Border;
        Result.Color = RGB(0x40, 0x80, 0xC0);
        return Result;
    }
};

TEST(PrintForm, CaptureCopiesTheBordersFromTheScreen) {
    for (TFormBorderStyle Border : {bsDialog, bsSizeable}) {
        auto Form = NewForm<CaptureTestForm>(nullptr, Border);
        Form->Show();
        // Shown once painted: the print copies what is on the screen.
        ASSERT_TRUE(PumpUntil([&] { return WinDriver::IsPainted(Form->Handle()); }, 10000));
        UniqueBitmap Bitmap = CaptureForm(Form.get());
        ASSERT_TRUE(Bitmap);
        BITMAP Info{};
        ASSERT_TRUE(GetObjectA(Bitmap.Get(), sizeof(Info), &Info));
        EXPECT_EQ(Info.bmWidth, Form->Width());
        EXPECT_EQ(Info.bmHeight, Form->Height());

        bool Sizeable = Border == bsSizeable;
        int FrameX = GetSystemMetrics(Sizeable ? SM_CXFRAME : SM_CXDLGFRAME);
        int FrameY = GetSystemMetrics(Sizeable ? SM_CYFRAME : SM_CYDLGFRAME);
        int Caption = GetSystemMetrics(SM_CYCAPTION);
        MemoryDC Memory;
        // Declared after the bitmap and the memory DC, so it is destroyed before either of them.
        SelectScope Selected(Memory.Get(), Bitmap.Get());
        WindowDC Window(Form->Handle(), WindowDC::Area::Whole);
        int Different = 0;
        int Checked = 0;
        for (const TBand& Band :
             BorderBands(Form->Width(), Form->Height(), FrameX, FrameY, Caption))
            for (int Y = Band.Y1; Y <= Band.Y2; ++Y)
                for (int X = Band.X1; X <= Band.X2; ++X) {
                    ++Checked;
                    if (GetPixel(Memory.Get(), X, Y) != GetPixel(Window.Get(), X, Y))
                        ++Different;
                }
        // Keeps the comparison from passing on empty bands. Pixels where bands overlap count
        // twice.
        EXPECT_GT(Checked, Form->Width() * Caption);
        EXPECT_EQ(Different, 0) << "border style " << Border;
        // Inside the frame: the form's own colour, painted not copied.
        int InsideX = Form->Width() / 2;
        int InsideY = Form->Height() - FrameY - 8;
        EXPECT_EQ(GetPixel(Memory.Get(), InsideX, InsideY), RGB(0x40, 0x80, 0xC0));
    }
}

} // namespace
