/*
 * Builds message forms without showing them and reads back their captions, icons, buttons, label
 * size and copied text. ButtonsOf collects the push buttons in control order, which the tests also
 * expect to be the order from left to right. RightmostInk draws a text into a bitmap and gives a
 * measure of its width that does not depend on the form's own measuring.
 */
#include "forms/MessageForm.h"

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Handles.h"
#include "forms/Label.h"
#include "forms/Screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<TButton*> ButtonsOf(const TForm& Form) {
    std::vector<TButton*> Buttons;
    // Keeps the order of the controls and passes over the label and the icon, for which the cast
    // gives null.
    for (int I = 0; I < Form.ControlCount(); ++I)
        if (auto* Button = dynamic_cast<TButton*>(Form.Controls(I)))
            Buttons.push_back(Button);
    return Buttons;
}

TEST(MessageForm, EachKindHasItsCaptionAndIcon) {
    // The custom kind has no caption of its own and takes the application's title, so the title
    // must be known here.
    Application().SetTitle("Message Form Test");
    const struct {
        TMsgDlgType DlgType;
        const char* Caption;
        int IconId;
    } Cases[] = {
        {mtWarning, "Warning", 32515},         {mtError, "Error", 32513},
        {mtInformation, "Information", 32516}, {mtConfirmation, "Confirm", 32514},
        {mtCustom, "Message Form Test", 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Caption);
        auto Form = NewForm<TMessageForm>(nullptr, "Text.", Case.DlgType, ButtonSet(mbOK));
        EXPECT_EQ(Form->Caption(), Case.Caption);
        EXPECT_EQ(StockIconId(Case.DlgType), Case.IconId);
        EXPECT_EQ(Form->Icon() != nullptr, Case.IconId != 0);
        // Holds for the custom kind too: no component has that name and there is no icon, so both
        // sides are null.
        EXPECT_EQ(Form->FindComponent("Image"), Form->Icon());
        EXPECT_EQ(Form->BorderStyle(), bsDialog);
        EXPECT_EQ(Form->FindComponent("Message"), &Form->MessageLabel());
        EXPECT_EQ(Form->MessageLabel().Caption(), "Text.");
        EXPECT_TRUE(Form->MessageLabel().WordWrap());
    }
}

TEST(MessageForm, OneButtonPerKindInBitOrderWithNameCaptionAndResult) {
    // 0x7FF sets bits 0 to 10, one for each of the eleven buttons.
    auto Form = NewForm<TMessageForm>(nullptr, "Every button.", mtConfirmation, 0x7FF);
    // The rows follow the bits, not the results: OK is bit 2 but has result 1, and Yes is bit 0
    // with result 6.
    const struct {
        const char* Name;
        const char* Caption;
        int Result;
    } Expected[] = {
        {"Yes", "&Yes", 6},
        {"No", "&No", 7},
        {"OK", "OK", 1},
        {"Cancel", "Cancel", 2},
        {"Abort", "&Abort", 3},
        {"Retry", "&Retry", 4},
        {"Ignore", "&Ignore", 5},
        {"All", "&All", 8},
        {"NoToAll", "N&o to All", 9},
        {"YesToAll", "Yes to &All", 10},
        {"Help", "&Help", 0},
    };
    const std::vector<TButton*> Buttons = ButtonsOf(*Form);
    // Must stop the test on a mismatch, since the loop below uses the same index for Expected.
    ASSERT_EQ(Buttons.size(), 11u);
    EXPECT_EQ(Form->PushButtons(), Buttons);
    for (size_t I = 0; I < Buttons.size(); ++I) {
        SCOPED_TRACE(Expected[I].Name);
        EXPECT_EQ(Buttons[I]->Name(), Expected[I].Name);
        EXPECT_EQ(Buttons[I]->Caption(), Expected[I].Caption);
        EXPECT_EQ(Buttons[I]->ModalResult(), Expected[I].Result);
        // The cast relies on each enum value being the number of its bit in the set.
        EXPECT_EQ(Form->ButtonFor(static_cast<TMsgDlgBtn>(I)), Buttons[I]);
        // A button's last column is Left + Width - 1, so "greater" asks for a gap of at least one
        // pixel.
        if (I > 0) {
            EXPECT_GT(Buttons[I]->Left(), Buttons[I - 1]->Left() + Buttons[I - 1]->Width());
        }
    }
    // Bits 11 to 15 select nothing.
    auto None = NewForm<TMessageForm>(nullptr, "No button.", mtWarning, 0xF800);
    EXPECT_TRUE(ButtonsOf(*None).empty());
    // Asking for a button that the form does not have gives null.
    EXPECT_EQ(None->ButtonFor(mbOK), nullptr);
}

TEST(MessageForm, StockDefaultAndCancelButtons) {
    // The default is OK if present, otherwise Yes, otherwise Retry. The cancel button is Cancel,
    // otherwise No, otherwise OK. So Yes, No and OK together give OK and No, a lone OK is both,
    // and Abort with Ignore has neither.
    const struct {
        TMsgDlgButtons Buttons;
        const char* Default;
        const char* Cancel;
    } Cases[] = {
        {ButtonSet(mbOK), "OK", "OK"},
        {ButtonSet(mbOK) | ButtonSet(mbCancel), "OK", "Cancel"},
        {ButtonSet(mbYes) | ButtonSet(mbNo), "Yes", "No"},
        {ButtonSet(mbYes) | ButtonSet(mbNo) | ButtonSet(mbCancel), "Yes", "Cancel"},
        {ButtonSet(mbYes) | ButtonSet(mbNo) | ButtonSet(mbOK), "OK", "No"},
        {ButtonSet(mbRetry) | ButtonSet(mbCancel), "Retry", "Cancel"},
        {ButtonSet(mbAbort) | ButtonSet(mbIgnore), "", ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Buttons);
        auto Form = NewForm<TMessageForm>(nullptr, "Which?", mtConfirmation, Case.Buttons);
        // Names are appended, so two default buttons would give a joined name such as "OKYes" and
        // fail the comparison.
        std::string Default, Cancel;
        for (TButton* Button : ButtonsOf(*Form)) {
            if (Button->Default())
                Default += Button->Name();
            if (Button->Cancel())
                Cancel += Button->Name();
        }
        EXPECT_EQ(Default, Case.Default);
        EXPECT_EQ(Cancel, Case.Cancel);
        TControl* Active = Form->ActiveControl();
        // The default button is also the active control. Where there is none, the active control
        // is null and counts as an empty name.
        EXPECT_EQ(Active ? Active->Name() : std::string(), Case.Default);
    }
}

TEST(MessageForm, MessageWrapsAtHalfTheScreenInTheMessageFont) {
    std::string Long;
    while (Long.size() < 600)
        Long += "Words wrap at half the width of the screen. ";
    auto Form = NewForm<TMessageForm>(nullptr, Long, mtInformation, ButtonSet(mbOK));
    const TLabel* Message = &Form->MessageLabel();
    EXPECT_LE(Message->Width(), Screen().Width() / 2);
    // A line breaks where the next word no longer fits, so the longest line may fall short of the
    // limit by part of a word. The width of "Words wrap " is a generous allowance for that.
    EXPECT_GT(Message->Width(), Screen().Width() / 2 - Form->TextWidth("Words wrap "));
    EXPECT_GT(Message->Height(), 3 * Form->TextHeight("Ag"));
    // The whole message is inside the form, above the button.
    EXPECT_LE(Message->Left() + Message->Width(), Form->ClientWidth());
    EXPECT_LE(Message->Top() + Message->Height(), ButtonsOf(*Form)[0]->Top());

    NONCLIENTMETRICSA Metrics{};
    // Windows reads the size to learn which version of the structure it is given, so it must be
    // set before the call.
    Metrics.cbSize = sizeof(Metrics);
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0));
    LOGFONTA Font{};
    ASSERT_TRUE(GetObjectA(Form->Font(), sizeof(Font), &Font));
    EXPECT_STREQ(Font.lfFaceName, Metrics.lfMessageFont.lfFaceName);
    EXPECT_EQ(Font.lfHeight, Metrics.lfMessageFont.lfHeight);
}

// The rightmost column that the text inks, drawn without clipping.
int RightmostInk(HFONT Font, const std::string& Text) {
    // A null window stands for the whole screen.
    WindowDC Screen(nullptr);
    MemoryDC DC(Screen.Get());
    const int Width = 1200, Height = 40;
    // Made to match the screen and not the memory DC, which starts with a monochrome bitmap and
    // would pass that format on.
    UniqueBitmap Bitmap(CreateCompatibleBitmap(Screen.Get(), Width, Height));
    // Declared after the bitmap, so it is undone first: a bitmap should not be deleted while a DC
    // still has it selected.
    SelectScope SelectBitmap(DC.Get(), Bitmap.Get());
    SelectScope SelectFont(DC.Get(), Font);
    RECT All{0, 0, Width, Height};
    // The contents of a new bitmap are not defined. After the fill, any pixel that is not white is
    // ink.
    FillRect(DC.Get(), &All, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawTextA(DC.Get(), Text.c_str(), -1, &All, DT_NOCLIP | DT_NOPREFIX | DT_SINGLELINE);
    // Remains -1 for a text that leaves no ink. Ink beyond column 1199 is not seen, so the texts
    // must stay short.
    int Right = -1;
    for (int X = 0; X < Width; ++X)
        for (int Y = 0; Y < Height; ++Y)
            if (GetPixel(DC.Get(), X, Y) != RGB(255, 255, 255))
                Right = X;
    return Right;
}

TEST(MessageForm, TheLabelHasRoomForEveryPixelOfTheMessage) {
    for (const char* Text :
         {"The patch to version 03/05/2004 failed with error code 3.",
          "Sample App has been removed from your computer.", "Done.", "f", "Tom & Jerry!"}) {
        SCOPED_TRACE(Text);
        auto Form = NewForm<TMessageForm>(nullptr, Text, mtInformation, ButtonSet(mbOK));
        const TLabel* Message = &Form->MessageLabel();
        // Columns count from 0: ink in column 99 needs a width of at least 100, hence "greater".
        // Glyphs such as "f" can reach past their advance width, which a plain text measure would
        // miss.
        EXPECT_GT(Message->Width(), RightmostInk(Form->Font(), Text));
        // The label is measured anew without wrapping, so the room is checked for both ways of
        // drawing.
        Form->UnwrapMessage();
        EXPECT_FALSE(Message->WordWrap());
        EXPECT_GT(Message->Width(), RightmostInk(Form->Font(), Text));
    }
}

TEST(MessageForm, AmpersandsInTheMessageShowAsTheyAre) {
    auto Form = NewForm<TMessageForm>(nullptr, "Tom & Jerry", mtInformation, ButtonSet(mbOK));
    const TLabel* Message = &Form->MessageLabel();
    // With accelerator characters on, the "&" would be taken as a prefix and vanish from the text.
    EXPECT_FALSE(Message->ShowAccelChar());
    EXPECT_GE(Message->Width(), Form->TextWidth("Tom & Jerry"));
}

TEST(MessageForm, DialogTextIsCaptionMessageAndButtons) {
    Application().SetTitle("Message Form Test");
    auto Form = NewForm<TMessageForm>(nullptr, "Overwrite\r\nthe file?", mtWarning,
                                      ButtonSet(mbYes) | ButtonSet(mbNo) | ButtonSet(mbNoToAll));
    // Captions lose their "&", so "N&o to All" reads "No to All". Three spaces follow each button,
    // the last one too, and the line break inside the message stays as it is.
    EXPECT_EQ(Form->DialogText(), "---------------------------\r\n"
                                  "Warning\r\n"
                                  "---------------------------\r\n"
                                  "Overwrite\r\nthe file?\r\n"
                                  "---------------------------\r\n"
                                  "Yes   No   No to All   \r\n"
                                  "---------------------------\r\n");
}

} // namespace
