/*
 * Paints the gradient control into a memory bitmap and compares the pixels read back with colours
 * worked out here by separate arithmetic. Host gives the control an exact size, PaintIntoBitmap
 * turns it into Pixels, and Step with RoundedRatio gives the colour expected at a row or column.
 * The last test instead shows a form and counts paints, to tell when a setter repaints.
 */
#include "components/BackDrop.h"

#include "forms/Application.h"
#include "support/AppPump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {

constexpr COLORREF kBlue = RGB(0, 153, 204); // 13408512
constexpr COLORREF kWhite = RGB(255, 255, 255);

// a * b / c rounded to the nearest integer, halves away from zero.
int RoundedRatio(int A, int B, int C) {
    // 64 bits keep the product from overflowing. Half is added or taken off by sign because the
    // division cuts towards zero: -3 / 2 becomes (-3 - 1) / 2 = -2. C must be positive.
    std::int64_t Product = std::int64_t(A) * B;
    std::int64_t Half = C / 2;
    return static_cast<int>(Product >= 0 ? (Product + Half) / C : (Product - Half) / C);
}

COLORREF Step(COLORREF From, COLORREF To, int I, int Steps) {
    auto Channel = [&](int F, int T) { return F + RoundedRatio(I, T - F, Steps); };
    return RGB(Channel(GetRValue(From), GetRValue(To)), Channel(GetGValue(From), GetGValue(To)),
               Channel(GetBValue(From), GetBValue(To)));
}

// A host form with one backdrop of the given size, not aligned.
struct Host {
    std::unique_ptr<TForm> Form;
    TBackDrop* Backdrop;
    Host(int Width, int Height) {
        Form = NewForm<TForm>(nullptr, TestFormDesign("Backdrop Host", 200, 200));
        Backdrop = Form->Own<TBackDrop>(Form.get());
        // The control starts out as alClient and would fill the form, so alignment goes off before
        // the size is set.
        Backdrop->SetAlign(alNone);
        Backdrop->SetBounds(0, 0, Width, Height);
    }
};

// Pixels row by row from the top; coordinates are not checked against the size.
struct Pixels {
    int Width = 0, Height = 0;
    std::vector<COLORREF> Data;
    COLORREF At(int X, int Y) const { return Data[Y * Width + X]; }
    std::vector<COLORREF> Column(int X) const {
        std::vector<COLORREF> Result;
        for (int Y = 0; Y < Height; ++Y)
            Result.push_back(At(X, Y));
        return Result;
    }
    std::vector<COLORREF> Row(int Y) const {
        return {Data.begin() + Y * Width, Data.begin() + (Y + 1) * Width};
    }
};

// Paints the control into a memory bitmap (which starts out black).
Pixels PaintIntoBitmap(TControl& Control) {
    Pixels Result;
    Result.Width = Control.Width();
    Result.Height = Control.Height();
    WindowDC Screen(nullptr);
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(Info.bmiHeader);
    Info.bmiHeader.biWidth = Result.Width;
    // A negative height stores the top row first, which is the order Pixels::At counts on.
    Info.bmiHeader.biHeight = -Result.Height;
    Info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel is one RGBQUAD and rows have no padding, so the copy below can run
    // through the bits with a single index.
    Info.bmiHeader.biBitCount = 32;
    void* Bits = nullptr;
    UniqueBitmap Bitmap(CreateDIBSection(Screen.Get(), &Info, DIB_RGB_COLORS, &Bits, nullptr, 0));
    MemoryDC DC(Screen.Get());
    {
        SelectScope Select(DC.Get(), Bitmap.Get());
        Control.PaintTo(DC.Get(), 0, 0);
        // GDI may hold drawing calls back in a batch; they must be carried out before the bits are
        // read directly.
        GdiFlush();
    }
    const auto* Quad = static_cast<const RGBQUAD*>(Bits);
    for (int I = 0; I < Result.Width * Result.Height; ++I)
        Result.Data.push_back(RGB(Quad[I].rgbRed, Quad[I].rgbGreen, Quad[I].rgbBlue));
    return Result;
}

// Lengths of the runs of equal values.
std::vector<int> Runs(const std::vector<COLORREF>& Line) {
    // Only neighbours are compared, so a colour that returns later starts a new run: A A B A gives
    // 2, 1, 1.
    std::vector<int> Result;
    for (size_t I = 0; I < Line.size(); ++I) {
        if (I == 0 || Line[I] != Line[I - 1])
            Result.push_back(0);
        ++Result.back();
    }
    return Result;
}

// Counts a paint before passing it on, so the control still draws as usual.
class CountingBackDrop : public TBackDrop {
  public:
    using TBackDrop::TBackDrop;
    int Paints = 0;

  protected:
    void Paint(HDC DC) override {
        ++Paints;
        TBackDrop::Paint(DC);
    }
};

} // namespace

TEST(BackDrop, DefaultsFillTheParentBlueAtTheTopWhiteAtTheBottom) {
    auto Form = NewForm<TForm>(nullptr, TestFormDesign("Backdrop Defaults", 300, 300));
    auto* Backdrop = Form->Own<TBackDrop>(Form.get());
    EXPECT_EQ(Backdrop->Align(), alClient);
    EXPECT_EQ(Backdrop->Direction(), gdUp);
    EXPECT_EQ(Backdrop->StartColor(), 13408512u);
    EXPECT_EQ(Backdrop->EndColor(), 16777215u);
    EXPECT_EQ(Backdrop->Width(), 300);
    EXPECT_EQ(Backdrop->Height(), 300);

    Pixels Shot = PaintIntoBitmap(*Backdrop);
    EXPECT_EQ(Shot.Row(0), std::vector<COLORREF>(300, kBlue));
    EXPECT_EQ(Shot.Row(299), std::vector<COLORREF>(300, kWhite));
}

TEST(BackDrop, A100PixelControlTakes100StepsOfThe256) {
    Host Host(20, 100);
    Pixels Shot = PaintIntoBitmap(*Host.Backdrop);
    std::set<COLORREF> Distinct;
    for (int Y = 0; Y < 100; ++Y) {
        // Row Y lies in the one slot K with K * 100 / 256 <= Y < (K + 1) * 100 / 256.
        int Slot = 0;
        // Slots whose two edges round to the same row are skipped. Slot 0 ends at RoundedRatio(1,
        // 100, 256) = 0 and is empty, slot 1 ends at 1, so row 0 already shows step 1 and not pure
        // blue. Row 99 gets slot 254.
        while (RoundedRatio(Slot + 1, 100, 256) <= Y)
            ++Slot;
        ASSERT_EQ(Shot.Row(Y), std::vector<COLORREF>(20, Step(kBlue, kWhite, Slot, 255)))
            << "row " << Y;
        Distinct.insert(Shot.At(0, Y));
    }
    // Red rises by one with each step from kBlue to kWhite, so different slots cannot share a
    // colour.
    EXPECT_EQ(Distinct.size(), 100u);
}

TEST(BackDrop, A1000PixelWideControlGets256StripsOf3Or4) {
    Host Host(1000, 10);
    Host.Backdrop->SetDirection(gdLeft);
    Pixels Shot = PaintIntoBitmap(*Host.Backdrop);
    std::vector<int> Strips = Runs(Shot.Row(5));
    // 1000 / 256 is about 3.9, hence strips of 3 or 4 once their edges are rounded.
    ASSERT_EQ(Strips.size(), 256u);
    for (int Width : Strips)
        EXPECT_TRUE(Width == 3 || Width == 4) << Width;
    EXPECT_EQ(Shot.At(0, 0), kBlue);
    EXPECT_EQ(Shot.At(999, 9), kWhite);
}

TEST(BackDrop, HorzOutOn256RowsMirrorsTheRunAroundTheMiddle) {
    Host Host(8, 256);
    Host.Backdrop->SetDirection(gdHorzOut);
    Pixels Shot = PaintIntoBitmap(*Host.Backdrop);
    EXPECT_EQ(Shot.At(0, 0), kBlue);
    EXPECT_EQ(Shot.At(0, 255), kBlue);
    EXPECT_EQ(Shot.At(0, 127), kWhite);
    EXPECT_EQ(Shot.At(0, 128), kWhite);
    // Each half has 128 rows, so the run goes from step 0 to step 127 and both middle rows are
    // white. Rows 10 and 245 share step 10.
    for (int Y = 0; Y < 128; ++Y) {
        ASSERT_EQ(Shot.At(0, Y), Step(kBlue, kWhite, Y, 127)) << "row " << Y;
        ASSERT_EQ(Shot.At(7, 255 - Y), Step(kBlue, kWhite, Y, 127)) << "row " << 255 - Y;
    }
}

TEST(BackDrop, EachDirectionPutsTheColoursWhereItsTableSays) {
    // Neither colour is black, which leaves 0 free to mark a line that is not compared. Step 127
    // of 255 is RGB(100, 0, 100) from either end, so the outer lines, not the middle one, tell a
    // direction from its reverse.
    const COLORREF S = RGB(200, 0, 0), E = RGB(0, 0, 200);
    const struct {
        GradientDirection Direction;
        COLORREF Top, Bottom, Left, Right, MiddleRow, MiddleColumn;
    } Cases[] = {
        // Colours at the top row, bottom row, left column, right column, row
        // 127 and column 127 (0 where the line is not of one colour).
        {gdUp, S, E, 0, 0, Step(S, E, 127, 255), 0},
        {gdDown, E, S, 0, 0, Step(E, S, 127, 255), 0},
        {gdLeft, 0, 0, S, E, 0, Step(S, E, 127, 255)},
        {gdRight, 0, 0, E, S, 0, Step(E, S, 127, 255)},
        {gdHorzIn, E, E, 0, 0, S, 0},
        {gdHorzOut, S, S, 0, 0, E, 0},
        {gdVertIn, 0, 0, S, S, 0, E},
        {gdVertOut, 0, 0, E, E, 0, S},
        {static_cast<GradientDirection>(9), 0, 0, E, E, 0, S},
    };
    // The last case is a value outside the named directions and expects the same picture as
    // gdVertOut.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(int(Case.Direction));
        Host Host(256, 256);
        Host.Backdrop->SetStartColor(S);
        Host.Backdrop->SetEndColor(E);
        Host.Backdrop->SetDirection(Case.Direction);
        Pixels Shot = PaintIntoBitmap(*Host.Backdrop);
        auto Line = [](COLORREF C) { return std::vector<COLORREF>(256, C); };
        // A filled Top means the colour changes from row to row; otherwise the columns are
        // compared.
        if (Case.Top) {
            EXPECT_EQ(Shot.Row(0), Line(Case.Top));
            EXPECT_EQ(Shot.Row(255), Line(Case.Bottom));
            EXPECT_EQ(Shot.Row(127), Line(Case.MiddleRow));
        } else {
            EXPECT_EQ(Shot.Column(0), Line(Case.Left));
            EXPECT_EQ(Shot.Column(255), Line(Case.Right));
            EXPECT_EQ(Shot.Column(127), Line(Case.MiddleColumn));
        }
    }
}

TEST(BackDrop, SystemColoursPaintWithTheirCurrentValue) {
    // With 256 rows the first and last show the exact end colours, which 100 rows would not.
    Host Host(10, 256);
    Host.Backdrop->SetStartColor(clBtnFace);
    Host.Backdrop->SetEndColor(clSystemColor | COLOR_HIGHLIGHT);
    Pixels Shot = PaintIntoBitmap(*Host.Backdrop);
    // The expected value is asked of the system at run time, so the test holds under whatever
    // colours are set.
    EXPECT_EQ(Shot.At(0, 0), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(Shot.At(0, 255), GetSysColor(COLOR_HIGHLIGHT));
}

TEST(BackDrop, ANewValueRepaintsAtOnceAndAnEqualOneDoesNot) {
    auto Form = NewForm<TForm>(nullptr, TestFormDesign("Backdrop Repaint"));
    auto* Backdrop = Form->Own<CountingBackDrop>(Form.get());
    Form->Show();
    // Waits until the first paint is done and no area is left to update; a late paint would
    // otherwise be counted against the first case.
    ASSERT_TRUE(PumpUntil([&] {
        return Backdrop->Paints > 0 && !GetUpdateRect(Backdrop->Handle(), nullptr, FALSE);
    }));

    // The new values differ from the defaults the control starts with, or the setters would have
    // nothing to repaint for.
    const struct {
        const char* Property;
        std::function<void()> SetSame, SetNew;
    } Cases[] = {
        {"StartColor", [&] { Backdrop->SetStartColor(Backdrop->StartColor()); },
         [&] { Backdrop->SetStartColor(RGB(1, 2, 3)); }},
        {"EndColor", [&] { Backdrop->SetEndColor(Backdrop->EndColor()); },
         [&] { Backdrop->SetEndColor(RGB(4, 5, 6)); }},
        {"Direction", [&] { Backdrop->SetDirection(Backdrop->Direction()); },
         [&] { Backdrop->SetDirection(gdVertIn); }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Property);
        const int Before = Backdrop->Paints;
        Case.SetSame();
        // Lets a paint that was merely queued arrive, so that it would show in the count.
        Application().ProcessMessages();
        EXPECT_EQ(Backdrop->Paints, Before);
        Case.SetNew();
        // No messages are pumped after SetNew: the one paint must have happened before the setter
        // returned.
        EXPECT_EQ(Backdrop->Paints, Before + 1);
    }
}
