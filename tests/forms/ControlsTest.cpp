/*
 * Puts images, a memo and labels on forms that are never shown and checks their pixels, window
 * styles and sizes. For pixels, a picture with known colours goes into an image on a coloured
 * panel, the panel is painted into a bitmap in memory, and single points are compared with the
 * colour expected there. Sizes are compared with the form's own text measurements or the system's
 * metrics, so they hold for other fonts and icon sizes.
 */
#include "forms/Application.h"
#include "forms/Image.h"
#include "forms/Label.h"
#include "forms/Memo.h"
#include "forms/Panel.h"
#include "support/AppPump.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Panel, key and picture colours must all differ, or a point could not tell which of them was
// painted there.
constexpr COLORREF kGreen = RGB(10, 200, 30);
constexpr COLORREF kKey = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 160);

// A 4 x 3 picture: blue, with the key colour (red) in the bottom-left
// corner and at (2, 0).
HBITMAP MakePicture() {
    WindowDC Screen(nullptr);
    // Made to match the screen's DC: a new memory DC holds a monochrome bitmap, and one made to
    // match that would lose the colours.
    HBITMAP Bitmap = CreateCompatibleBitmap(Screen.Get(), 4, 3);
    MemoryDC DC(Screen.Get());
    SelectScope Select(DC.Get(), Bitmap);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 4; ++X)
            SetPixel(DC.Get(), X, Y, kBlue);
    SetPixel(DC.Get(), 0, 2, kKey);
    SetPixel(DC.Get(), 2, 0, kKey);
    return Bitmap;
}

// Paints Control (with its children) into a bitmap and returns its pixels.
struct Snapshot {
    int Width, Height;
    std::vector<COLORREF> Pixels;
    // Pixels lie row by row: in a shot 20 wide, (5, 8) is entry 8 * 20 + 5 = 165. Nothing checks
    // the range, so X and Y must lie inside the shot.
    COLORREF At(int X, int Y) const { return Pixels[Y * Width + X]; }
};

Snapshot Paint(TControl& Control) {
    Snapshot Shot{Control.Width(), Control.Height(), {}};
    WindowDC Screen(nullptr);
    // Declared before the DC and the selection, so it is destroyed after them: Windows does not
    // delete a bitmap that is still selected into a DC.
    UniqueBitmap Bitmap(CreateCompatibleBitmap(Screen.Get(), Shot.Width, Shot.Height));
    MemoryDC DC(Screen.Get());
    SelectScope Select(DC.Get(), Bitmap.Get());
    Control.PaintTo(DC.Get(), 0, 0);
    for (int Y = 0; Y < Shot.Height; ++Y)
        for (int X = 0; X < Shot.Width; ++X)
            Shot.Pixels.push_back(GetPixel(DC.Get(), X, Y));
    return Shot;
}

} // namespace

TEST(Image, TransparentShowsTheParentWhereTheBottomLeftColourIs) {
    auto Form = NewForm<TForm>(nullptr, TestFormDesign("Image Form"));
    auto* Panel = Form->Own<TCustomPanel>(Form.get());
    Panel->SetBounds(0, 0, 20, 20);
    Panel->SetColor(kGreen);
    // The panel is the image's parent, so painting the panel draws the image too, at its offset of
    // (5, 6).
    auto* Image = Form->Own<TImage>(Panel);
    Image->SetBounds(5, 6, 10, 10);
    Image->SetAutoSize(true);
    Image->SetBitmap(MakePicture());
    EXPECT_EQ(Image->PictureWidth(), 4);
    EXPECT_EQ(Image->Width(), 4);
    EXPECT_EQ(Image->Height(), 3);

    Snapshot Opaque = Paint(*Panel);
    // The picture's bottom-left pixel (0, 2) lands at (5, 8) on the panel. Without transparency
    // the key colour is painted like any other.
    EXPECT_EQ(Opaque.At(5 + 0, 6 + 2), kKey);
    EXPECT_EQ(Opaque.At(5 + 1, 6 + 1), kBlue);

    Image->SetTransparent(true);
    Snapshot Shot = Paint(*Panel);
    EXPECT_EQ(Shot.At(5 + 0, 6 + 2), kGreen);
    // This point is away from the corner: the corner only names the colour, and each pixel of that
    // colour lets the panel through.
    EXPECT_EQ(Shot.At(5 + 2, 6 + 0), kGreen);
    EXPECT_EQ(Shot.At(5 + 1, 6 + 1), kBlue);
    EXPECT_EQ(Shot.At(5 + 3, 6 + 0), kBlue);
    EXPECT_EQ(Shot.At(4, 6), kGreen);
}

TEST(Image, LoadsTheLogoResource) {
    auto Form = NewForm<TForm>(nullptr, TestFormDesign("Logo Form"));
    auto* Image = Form->Own<TImage>(Form.get());
    // The failing load comes first, while the image is still empty, so HasPicture shows that a
    // missing resource leaves nothing behind.
    EXPECT_FALSE(Image->LoadBitmap(4242));
    EXPECT_FALSE(Image->HasPicture());
    ASSERT_TRUE(Image->LoadBitmap(100));
    EXPECT_EQ(Image->PictureWidth(), 100);
    EXPECT_EQ(Image->PictureHeight(), 38);
}

TEST(Image, ShowsAnIconWithItsOwnTransparency) {
    auto Form = NewForm<TForm>(nullptr, TestFormDesign("Icon Form"));
    auto* Panel = Form->Own<TCustomPanel>(Form.get());
    Panel->SetBounds(0, 0, 64, 64);
    Panel->SetColor(kGreen);
    auto* Image = Form->Own<TImage>(Panel);
    Image->SetAutoSize(true);
    Image->SetTransparent(true);
    // LoadIconA gives out a shared system icon, which must not be destroyed by whoever uses it.
    Image->SetIcon(LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_HAND)));
    ASSERT_TRUE(Image->HasPicture());
    EXPECT_EQ(Image->Width(), GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(Image->Height(), GetSystemMetrics(SM_CYICON));

    Snapshot Shot = Paint(*Panel);
    // The corner lies outside the icon's shape and shows the panel; the middle, checked below, is
    // covered by the icon.
    EXPECT_EQ(Shot.At(0, 0), kGreen);
    const int Middle = GetSystemMetrics(SM_CXICON) / 2;
    EXPECT_NE(Shot.At(Middle, Middle), kGreen);
}

TEST(Memo, StylesBecomeTheWindowsStyles) {
    auto Form = NewForm<TForm>(nullptr, TestFormDesign("Memo Form"));
    TMemoStyle Style;
    Style.ReadOnly = true;
    Style.WordWrap = false;
    Style.TabStop = false;
    Style.ScrollBars = ssVertical;
    // The style goes in with the constructor because an edit control fixes some of these bits,
    // such as ES_AUTOHSCROLL, when its window is created. That bit is how wrapping is turned off.
    auto* Memo = Form->Own<TMemo>(Form.get(), Style);
    auto Bits = GetWindowLongPtrA(Memo->Handle(), GWL_STYLE);
    EXPECT_TRUE(Bits & ES_MULTILINE);
    EXPECT_TRUE(Bits & ES_READONLY);
    EXPECT_TRUE(Bits & ES_AUTOHSCROLL);
    EXPECT_TRUE(Bits & WS_VSCROLL);
    EXPECT_FALSE(Bits & WS_HSCROLL);
    EXPECT_FALSE(Bits & WS_TABSTOP);
    EXPECT_TRUE(Memo->ReadOnly());

    Memo->SetText("one\r\ntwo");
    EXPECT_EQ(Memo->Text(), "one\r\ntwo");
    // The edit control breaks lines at the \r\n pair, so this text makes two.
    EXPECT_EQ(SendMessageA(Memo->Handle(), EM_GETLINECOUNT, 0, 0), 2);
}

TEST(Label, AutoSizeFitsTheTextWrappedOrNot) {
    auto Form = NewForm<TForm>(nullptr, TestFormDesign("Label Form", 400, 200));
    auto* Label = Form->Own<TLabel>(Form.get());
    Label->SetBounds(8, 8, 10, 10);
    Label->SetCaption("A line that is long enough to be wrapped");
    // The width of 10 set above gives way to the text's width, measured by the form, so label and
    // form must use the same font.
    EXPECT_EQ(Label->Width(), Form->TextWidth("A line that is long enough to be wrapped"));
    const int OneLine = Label->Height();
    EXPECT_EQ(OneLine, Form->TextHeight("A"));

    Label->SetWidth(Form->TextWidth("A line that"));
    Label->SetWordWrap(true);
    EXPECT_EQ(Label->Width(), Form->TextWidth("A line that"));
    // With wrapping on, the width stays as set and the height grows instead; more than two line
    // heights means at least three lines.
    EXPECT_GT(Label->Height(), 2 * OneLine);
}
