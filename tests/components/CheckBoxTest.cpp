/*
 * Drives a real check box on a real form and checks its defaults, width rules, keys, clicks,
 * events and painting. Each test builds its own form, whose handlers count clicks and collect
 * typed characters. Input goes in as window messages or key presses, and the test then pumps
 * messages on its own thread until the effect shows. The painting checks copy pixels back from the
 * window, so it has to be shown and painted before they run.
 */
#include "components/CheckBox.h"

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Form.h"
#include "forms/Screen.h"
#include "support/AppPump.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr char kDontShow[] = "Do not show this warning again.";

class CheckForm : public TForm {
  public:
    CheckForm() : TForm(nullptr, TestFormDesign("Check Box Form", 320, 120)) {
        Box = Own<TOrvCheckBox>(this);
        Box->SetLeft(10);
        Box->SetTop(10);
        Other = Own<TButton>(this);
        Other->SetCaption("Other");
        Other->SetBounds(10, 60, 80, 25);
        // Both handlers capture this and write to the form's own members, so the counts of one
        // form cannot leak into the next test case.
        Box->OnClick = [this](TComponent* Sender) {
            EXPECT_EQ(Sender, Box);
            ++Clicks;
        };
        // The handler gets characters, not virtual key codes: the A key without Shift adds "a",
        // the space bar adds " ".
        Box->OnKeyPress = [this](TComponent*, char& Key) { Typed += Key; };
    }
    TOrvCheckBox* Box;
    TButton* Other;
    int Clicks = 0;
    std::string Typed;
};

// Shows the form in front with the box focused and everything painted.
void ShowFocused(CheckForm& Form) {
    Form.Show();
    SetForegroundWindow(Form.Handle());
    Form.Box->SetFocus();
    // ASSERT_TRUE needs a function returning void. All three conditions matter: key presses go to
    // the focused window of the foreground, and Capture reads pixels that must already be painted.
    ASSERT_TRUE(PumpUntil([&] {
        return GetForegroundWindow() == Form.Handle() && GetFocus() == Form.Box->Handle() &&
               WinDriver::IsPainted(Form.Handle());
    }));
}

// The window's pixels as it stands on the screen, frame included.
std::vector<COLORREF> Capture(HWND Window) {
    RECT Bounds{};
    GetWindowRect(Window, &Bounds);
    const int Width = Bounds.right - Bounds.left, Height = Bounds.bottom - Bounds.top;
    WindowDC Source(Window, WindowDC::Area::Whole);
    MemoryDC DC(Source.Get());
    // The bitmap is made to match the window's DC. A new memory DC holds a monochrome bitmap, so
    // matching that one would lose the colours.
    UniqueBitmap Bitmap(CreateCompatibleBitmap(Source.Get(), Width, Height));
    SelectScope Select(DC.Get(), Bitmap.Get());
    BitBlt(DC.Get(), 0, 0, Width, Height, Source.Get(), 0, 0, SRCCOPY);
    std::vector<COLORREF> Pixels;
    // Row by row, so pixel (X, Y) lands at index Y * Width + X. FocusRectPixels numbers its pixels
    // the same way, and the focus test compares the two sets directly.
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Pixels.push_back(GetPixel(DC.Get(), X, Y));
    return Pixels;
}

// Indexes of the pixels that differ.
std::set<size_t> Differences(const std::vector<COLORREF>& A, const std::vector<COLORREF>& B) {
    std::set<size_t> Found;
    for (size_t I = 0; I < A.size() && I < B.size(); ++I)
        if (A[I] != B[I])
            Found.insert(I);
    return Found;
}

// The pixels that dotted XOR rectangles change on a Width x Height area.
std::set<size_t> FocusRectPixels(int Width, int Height, const std::vector<RECT>& Rects) {
    WindowDC Screen(nullptr);
    MemoryDC DC(Screen.Get());
    UniqueBitmap Bitmap(CreateCompatibleBitmap(Screen.Get(), Width, Height));
    SelectScope Select(DC.Get(), Bitmap.Get());
    RECT All{0, 0, Width, Height};
    // On white, a pixel XORed once is no longer white, so the scan below finds what the rectangles
    // changed. A dot hit by two rectangles turns white again, just as it returns to its old colour
    // on the control.
    FillRect(DC.Get(), &All, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    for (const RECT& Rect : Rects)
        DrawFocusRect(DC.Get(), &Rect);
    std::set<size_t> Found;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            if (GetPixel(DC.Get(), X, Y) != RGB(255, 255, 255))
                Found.insert(static_cast<size_t>(Y * Width + X));
    return Found;
}

TEST(OrvCheckBox, StartsWithThePublishedDefaults) {
    CheckForm Form;
    TOrvCheckBox& Box = *Form.Box;
    EXPECT_TRUE(Box.AutoWidth());
    EXPECT_EQ(Box.Alignment(), taRightJustify);
    EXPECT_FALSE(Box.AllowGrayed());
    EXPECT_FALSE(Box.Checked());
    EXPECT_EQ(Box.State(), cbUnchecked);
    EXPECT_EQ(Box.FontColor(), clWindowText);
    EXPECT_EQ(Box.Anchors(), static_cast<TAnchors>(akLeft | akTop));
    EXPECT_TRUE(Box.Enabled());
    EXPECT_TRUE(Box.TabStop());
    EXPECT_TRUE(Box.Visible());
    EXPECT_EQ(Box.Caption(), "");
    EXPECT_EQ(Box.Width(), 97);
    EXPECT_EQ(Box.Height(), 17);
    // It takes its colour from the form it stands on.
    EXPECT_EQ(Box.Color(), Form.Color());
    // BS_3STATE is not one of the automatic styles: Windows does not change the check mark on a
    // click, so the control has to do it.
    EXPECT_EQ(GetWindowLongPtrA(Box.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_3STATE);
}

TEST(OrvCheckBox, AdjustWidthFitsTheCaptionInTheFormsFont) {
    CheckForm Form;
    TOrvCheckBox& Box = *Form.Box;
    // With no caption the fitted width is 16; with one it is the text width plus 29.
    Box.AdjustWidth();
    EXPECT_EQ(Box.Width(), 16);

    Box.SetCaption(kDontShow);
    Box.AdjustWidth();
    EXPECT_EQ(Box.Width(), Form.TextWidth(kDontShow) + 29);

    LOGFONTW Big{};
    GetObjectW(Form.Font(), sizeof(Big), &Big);
    Big.lfHeight *= 2;
    Form.SetFont(Big);
    // Proves that the new font needs more room than the box has now. Without this, the last check
    // could pass on an unchanged width.
    ASSERT_GT(Form.TextWidth(kDontShow) + 29, Box.Width());
    Box.AdjustWidth();
    EXPECT_EQ(Box.Width(), Form.TextWidth(kDontShow) + 29);
}

// Neither a long caption nor switching AutoWidth off and on resizes the box: it stays at 97 until
// AdjustWidth or SetWidth is called.
TEST(OrvCheckBox, CaptionAndAutoWidthLeaveTheWidthAtRunTime) {
    CheckForm Form;
    TOrvCheckBox& Box = *Form.Box;
    Box.SetCaption("A caption much longer than the box is wide");
    EXPECT_EQ(Box.Caption(), "A caption much longer than the box is wide");
    EXPECT_EQ(Box.Width(), 97);
    Box.SetAutoWidth(false);
    EXPECT_FALSE(Box.AutoWidth());
    Box.SetAutoWidth(true);
    EXPECT_TRUE(Box.AutoWidth());
    EXPECT_EQ(Box.Width(), 97);
}

TEST(OrvCheckBox, PlusAndMinusCheckAndUncheckWithoutAKeyPress) {
    const struct {
        const char* Name;
        bool Before;
        WORD Key;
        bool After;
        int Clicks;
        std::string Typed;
    } Cases[] = {
        {"+ checks", false, VK_ADD, true, 1, ""},
        {"- unchecks", true, VK_SUBTRACT, false, 1, ""},
        {"+ on a checked box", true, VK_ADD, true, 0, ""},
        {"- on an unchecked box", false, VK_SUBTRACT, false, 0, ""},
        {"space toggles", false, VK_SPACE, true, 1, " "},
        {"a letter is only typed", false, 'A', false, 0, "a"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        CheckForm Form;
        Form.Box->SetCaption(kDontShow);
        Form.Box->AdjustWidth();
        Form.Box->SetChecked(Case.Before);
        // SetChecked(true) on a new box raises OnClick, so rows that start checked would otherwise
        // begin with one click on the count.
        Form.Clicks = 0;
        ShowFocused(Form);
        WinDriver::PressKey(Case.Key);
        // Keys come in order: once the Z is typed, the key before it is done.
        WinDriver::PressKey('Z');
        ASSERT_TRUE(PumpUntil([&] { return !Form.Typed.empty() && Form.Typed.back() == 'z'; }));
        // Drops the marker character. For the letter row Typed is "az" here and "a" afterwards;
        // for + and - nothing may remain.
        Form.Typed.pop_back();
        EXPECT_EQ(Form.Box->Checked(), Case.After);
        // Asks the window as well as the object, since the two keep the state separately.
        EXPECT_EQ(SendMessageA(Form.Box->Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED, Case.After);
        EXPECT_EQ(Form.Clicks, Case.Clicks);
        EXPECT_EQ(Form.Typed, Case.Typed);
    }
}

// Starting unchecked, the box goes checked, unchecked, checked. With AllowGrayed it goes grayed,
// checked, unchecked.
TEST(OrvCheckBox, ClicksCycleThroughTheStatesAndRaiseOnClick) {
    const struct {
        bool AllowGrayed;
        std::vector<TCheckBoxState> States;
    } Cases[] = {
        {false, {cbChecked, cbUnchecked, cbChecked}},
        {true, {cbGrayed, cbChecked, cbUnchecked}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.AllowGrayed);
        CheckForm Form;
        Form.Box->SetAllowGrayed(Case.AllowGrayed);
        Form.Show();
        for (size_t I = 0; I < Case.States.size(); ++I) {
            WinDriver::PostClick(Form.Box->Handle());
            // Waits for this click's event before posting the next, so the state read below
            // belongs to exactly I + 1 clicks.
            ASSERT_TRUE(PumpUntil([&] { return Form.Clicks == static_cast<int>(I) + 1; }));
            EXPECT_EQ(Form.Box->State(), Case.States[I]);
        }
        // Indexed by the state's enum value, so the order here must follow TCheckBoxState. The
        // first case ends at cbChecked and expects BST_CHECKED.
        static const LRESULT kChecks[] = {BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE};
        EXPECT_EQ(SendMessageA(Form.Box->Handle(), BM_GETCHECK, 0, 0), kChecks[Case.States.back()]);
    }
}

TEST(OrvCheckBox, SettingCheckedRaisesOnClickOnlyOnAChange) {
    CheckForm Form;
    Form.Box->SetChecked(false);
    EXPECT_EQ(Form.Clicks, 0);
    Form.Box->SetChecked(true);
    EXPECT_EQ(Form.Clicks, 1);
    Form.Box->SetChecked(true);
    EXPECT_EQ(Form.Clicks, 1);
    // Going from checked to grayed is a change and raises OnClick once more, yet Checked is false
    // for a grayed box.
    Form.Box->SetState(cbGrayed);
    EXPECT_EQ(Form.Clicks, 2);
    EXPECT_FALSE(Form.Box->Checked());
}

TEST(OrvCheckBox, FontColorPaintsTheCaptionAndTheSameValueTouchesNothing) {
    CheckForm Form;
    Form.Box->SetCaption("Red");
    Form.Show();
    // Paints what is pending, so an update region found later can come only from SetFontColor.
    Form.Box->Update();
    RECT Dirty{};
    Form.Box->SetFontColor(clWindowText);
    EXPECT_FALSE(GetUpdateRect(Form.Box->Handle(), &Dirty, FALSE));

    Form.Box->SetFontColor(RGB(255, 0, 0));
    EXPECT_EQ(Form.Box->FontColor(), RGB(255, 0, 0));
    EXPECT_TRUE(GetUpdateRect(Form.Box->Handle(), &Dirty, FALSE));
    Form.Box->Update();
    const std::vector<COLORREF> Pixels = Capture(Form.Box->Handle());
    // Counts pixels of exactly this red; smoothed glyph edges may have other shades, hence the low
    // limit.
    EXPECT_GT(std::count(Pixels.begin(), Pixels.end(), RGB(255, 0, 0)), 5);

    Form.Box->Update();
    Form.Box->SetFontColor(RGB(255, 0, 0));
    EXPECT_FALSE(GetUpdateRect(Form.Box->Handle(), &Dirty, FALSE));
}

// The control's outer rectangle is expected in each row. The caption gets a second one only when
// it holds more than blanks.
TEST(OrvCheckBox, FocusMarksGoAroundTheCaptionAndTheControl) {
    const struct {
        const char* Caption;
        TLeftRight Alignment;
        bool CaptionMark;
    } Cases[] = {
        {kDontShow, taRightJustify, true},
        {kDontShow, taLeftJustify, true},
        {" \t", taRightJustify, false},
        {"", taRightJustify, false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string("\"") + Case.Caption + "\"");
        CheckForm Form;
        TOrvCheckBox& Box = *Form.Box;
        Box.SetCaption(Case.Caption);
        Box.SetAlignment(Case.Alignment);
        // Wider than the fitted text + 29, so the caption's rectangle ends before the control's
        // and the two can be told apart.
        Box.SetWidth(Form.TextWidth(kDontShow) + 40);
        ShowFocused(Form);
        const int Width = Box.Width(), Height = Box.Height();

        const std::vector<COLORREF> Marked = Capture(Box.Handle());
        Box.DrawFocusMarks(); // XOR: drawn again, they are gone
        const std::vector<COLORREF> Plain = Capture(Box.Handle());
        Box.DrawFocusMarks();

        std::vector<RECT> Expected{{0, 0, Width, Height}};
        if (Case.CaptionMark) {
            const int TextWidth = Form.TextWidth(Case.Caption);
            // With a text 150 wide the rectangle runs from 17 to 169 for taRightJustify and from 0
            // to 153 for taLeftJustify. At 96 pixels per inch it also loses one row at the top and
            // one at the bottom.
            RECT Caption = Case.Alignment == taRightJustify
                               ? RECT{17, 0, 17 + TextWidth + 2, Height}
                               : RECT{0, 0, TextWidth + 3, Height};
            if (Screen().PixelsPerInch() == 96)
                InflateRect(&Caption, 0, -1);
            Expected.push_back(Caption);
        }
        EXPECT_EQ(Differences(Marked, Plain), FocusRectPixels(Width, Height, Expected));

        // Every paint while focused draws them again.
        Box.Invalidate();
        // The marks are XORed, so a repaint has to restore the background first; drawing over the
        // old marks would remove them.
        Box.Update();
        EXPECT_EQ(Capture(Box.Handle()), Marked);
    }
}

} // namespace
