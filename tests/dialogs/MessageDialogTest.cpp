/*
 * Opens real message dialogs and checks their results, captions, layout, position, check box and
 * clipboard text. The dialog runs modally on the test thread, while a DialogDriver helper thread
 * first records it as a DialogView and then carries out an Action such as a key or a click.
 * RunDialog joins the two and returns after the helper has ended, so a test may then read what the
 * helper stored. The tests use the real keyboard focus and clipboard, and so depend on the dialog
 * coming to the foreground.
 */
#include "dialogs/MessageDialog.h"

#include "forms/Application.h"
#include "forms/Screen.h"
#include "framework/FrameworkState.h"
#include "support/AppPump.h"
#include "support/Fixture.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using WinDriver::ButtonView;
using WinDriver::ChildOfClass;
using WinDriver::ClickButton;
using WinDriver::ClickCloseBox;
using WinDriver::ClipboardText;
using WinDriver::DialogDriver;
using WinDriver::DialogView;
using WinDriver::PressKeyIn;
using WinDriver::TextWidthIn;
using WinDriver::ViewOf;
using WinDriver::WaitForFocusOn;

// The expected captions and the clipboard text below spell this title out, so they have to change
// with it.
constexpr char kAppTitle[] = "Tamsel Self-Updater";

using Action = WinDriver::DialogAction;
using WinDriver::Click;
using WinDriver::kCloseBox;
using WinDriver::Key;

// Driven is the answer of DialogDriver::Finish. When it is false, View may still be empty.
struct Shown {
    int Result = -1;
    DialogView View;
    bool Driven = false;
};

// Shows a dialog through Show while Do works it; View is what the user saw
// before Do.
Shown RunDialog(const std::function<int()>& Show, const Action& Do) {
    Shown Out;
    // The driver must exist before Show is called, since Show does not return until the dialog is
    // closed. The view is taken before Do, which usually closes the dialog and its windows.
    // Capturing by reference works because the helper is joined before this function returns.
    DialogDriver Driver([&](HWND Dialog) {
        Out.View = ViewOf(Dialog);
        Do(Dialog);
    });
    Out.Result = Show();
    Out.Driven = Driver.Finish();
    return Out;
}

// Msg of kind DlgType with the OK button alone.
MessageDialogRequest OkMessage(const std::string& Msg, TMsgDlgType DlgType = mtInformation) {
    MessageDialogRequest Request;
    Request.Msg = Msg;
    Request.DlgType = DlgType;
    Request.Buttons = ButtonSet(mbOK);
    return Request;
}

// Position and kind of each button come from List alone; mtConfirmation gives the dialog its
// "Confirm" caption.
int ShowList(const std::string& List, const std::string& Msg = "Which one?") {
    MessageDialogRequest Request;
    Request.Msg = Msg;
    Request.DlgType = mtConfirmation;
    Request.ButtonList = List;
    return ShowMessageDialog(Request);
}

int ShowStock(TMsgDlgButtons Buttons, const std::string& Msg = "Go on?") {
    MessageDialogRequest Request = OkMessage(Msg, mtWarning);
    Request.Buttons = Buttons;
    return ShowMessageDialog(Request);
}

// In the order of View.Buttons, which is left to right on the screen and not the order of
// creation.
std::vector<std::string> Captions(const DialogView& View) {
    std::vector<std::string> Result;
    for (const ButtonView& Button : View.Buttons)
        Result.push_back(Button.Caption);
    return Result;
}

// The primary monitor without the taskbar, in screen coordinates; its left and top need not be 0.
RECT WorkArea() {
    RECT Area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &Area, 0);
    return Area;
}

class MessageDialogTest : public ::testing::Test {
  protected:
    // The title belongs to the application object that the tests share, so it is set again before
    // each of them.
    void SetUp() override { Application().SetTitle(kAppTitle); }
};

// Positions count from 1: "Show Me" is second, gets the result 102 and comes back as 2. The close
// box gives 0, which tells it apart from a Cancel button pressed by Esc. Abort and Transmit return
// 999 and 888 wherever they stand, and Esc presses No when there is no Cancel.
TEST_F(MessageDialogTest, ListButtonsReturnTheirPositionAndTheCloseBoxZero) {
    const struct {
        const char* List;
        const char* Way;
        Action Do;
        int Result;
    } Cases[] = {
        {"*Cancel,Show Me", "Esc", Key(VK_ESCAPE), 1},
        {"*Cancel,Show Me", "Enter", Key(VK_RETURN), 1},
        {"*Cancel,Show Me", "click Cancel", Click("Cancel"), 1},
        {"*Cancel,Show Me", "click Show Me", Click("Show Me"), 2},
        {"*Cancel,Show Me", "close box", kCloseBox, 0},
        {"Ok,*Cancel", "click Ok", Click("Ok"), 1},
        {"Ok,*Cancel", "Esc", Key(VK_ESCAPE), 2},
        {"Ok,*Cancel", "Enter", Key(VK_RETURN), 2},
        {"Ok,*Cancel", "close box", kCloseBox, 0},
        {"A,B,C", "click B", Click("B"), 2},
        {"A,B,C", "Enter on the focused third", Key(VK_RETURN), 3},
        {"A,B,C", "close box", kCloseBox, 0},
        {"Abort,Transmit,Later", "click Abort", Click("Abort"), 999},
        {"Abort,Transmit,Later", "Esc presses Abort", Key(VK_ESCAPE), 999},
        {"Abort,Transmit,Later", "click Transmit", Click("Transmit"), 888},
        {"Abort,Transmit,Later", "click Later", Click("Later"), 3},
        {"Abort,Transmit,Later", "close box", kCloseBox, 0},
        {"Yes,No", "Esc presses No", Key(VK_ESCAPE), 2},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.List) + ": " + Case.Way);
        Shown Dialog = RunDialog([&] { return ShowList(Case.List); }, Case.Do);
        EXPECT_TRUE(Dialog.Driven);
        EXPECT_EQ(Dialog.Result, Case.Result);
    }
}

// The first starred button gets the focus, even when a second one is starred too. Without a star
// it is the third button in "A,B,C" and the first in the lists of two. Having the focus does not
// make a button the default here: no button of "A,B,C" is one.
TEST_F(MessageDialogTest, ListButtonsHaveCaptionsNamesDefaultAndFocus) {
    const struct {
        const char* List;
        std::vector<std::string> Captions;
        std::vector<std::string> Names;
        std::vector<bool> Defaults;
        int Focused;
    } Cases[] = {
        {"*Cancel,Show Me",
         {"Cancel", "Show Me"},
         {"CancelButton", "ShowMeButton"},
         {true, false},
         0},
        {"Ok,*Cancel", {"Ok", "Cancel"}, {"OkButton", "CancelButton"}, {false, true}, 1},
        {"A,B,C", {"A", "B", "C"}, {"AButton", "BButton", "CButton"}, {false, false, false}, 2},
        {"X,Y", {"X", "Y"}, {"XButton", "YButton"}, {false, false}, 0},
        {"*One,*Two,Three",
         {"One", "Two", "Three"},
         {"OneButton", "TwoButton", "ThreeButton"},
         {true, true, false},
         0},
        {" \"Yes, sure\" , &Later ",
         {"Yes, sure", "&Later"},
         {"Yes,sureButton", "LaterButton"},
         {false, false},
         0},
    };
    const int Ppi = Screen().PixelsPerInch();
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.List);
        Shown Dialog = RunDialog([&] { return ShowList(Case.List); }, kCloseBox);
        ASSERT_TRUE(Dialog.Driven);
        EXPECT_EQ(Dialog.Result, 0);
        const DialogView& View = Dialog.View;
        // Stops the test on a mismatch, because the loop below uses the button's index to read
        // Names and Defaults.
        ASSERT_EQ(Captions(View), Case.Captions);
        EXPECT_EQ(View.FocusedButton, Case.Focused);
        for (size_t I = 0; I < View.Buttons.size(); ++I) {
            const ButtonView& Button = View.Buttons[I];
            SCOPED_TRACE(Button.Caption);
            EXPECT_EQ(Button.Name, Case.Names[I]);
            EXPECT_EQ(Button.Default, Case.Defaults[I]);
            // At 96 pixels per inch the padding is 24 and the minimum 74: a caption 40 wide gives
            // 64 and is raised to 74, one 60 wide gives 84.
            const int Width =
                std::max(Button.TextWidth + ScaleForPpi(30, Ppi), ScaleForPpi(92, Ppi));
            EXPECT_EQ(Button.Bounds.right - Button.Bounds.left, Width);
        }
    }
}

TEST_F(MessageDialogTest, EscDoesNothingWithoutACancelButton) {
    bool OpenAfterEsc = false;
    Shown Dialog = RunDialog([] { return ShowList("A,B,C"); },
                             [&](HWND Dialog) {
                                 PressKeyIn(Dialog, VK_ESCAPE);
                                 // Input comes in order: once Tab has moved the focus,
                                 // Esc has been handled.
                                 PressKeyIn(Dialog, VK_TAB);
                                 // The focus starts on C, the third button, so one Tab wraps round
                                 // to A. The visibility check shows that Esc did not close the
                                 // dialog.
                                 OpenAfterEsc =
                                     WaitForFocusOn(Dialog, "A") && IsWindowVisible(Dialog);
                                 // Closes the dialog with an answer of its own, so the 2 expected
                                 // below can only come from B.
                                 ClickButton(Dialog, "B");
                             });
    EXPECT_TRUE(Dialog.Driven);
    EXPECT_TRUE(OpenAfterEsc);
    EXPECT_EQ(Dialog.Result, 2);
}

// The buttons stand in a fixed order, with Retry before Abort whatever the order in the request.
// Esc presses Cancel if there is one, else No, Abort or OK in these rows. The close box gives 2
// even for a dialog without a Cancel button. Retry takes the focus when present, otherwise the
// first button does.
TEST_F(MessageDialogTest, StockButtonsHaveTheirDefaultCancelAndResults) {
    // Eleven bits, one for each of the eleven captions expected in the rows that use it.
    const TMsgDlgButtons AllKinds = 0x7FF;
    const struct {
        const char* Name;
        TMsgDlgButtons Buttons;
        Action Do;
        std::vector<std::string> Captions;
        int Focused;
        int Result;
    } Cases[] = {
        {"OK: click", ButtonSet(mbOK), Click("OK"), {"OK"}, 0, 1},
        {"OK: Esc presses OK", ButtonSet(mbOK), Key(VK_ESCAPE), {"OK"}, 0, 1},
        {"OK: close box", ButtonSet(mbOK), kCloseBox, {"OK"}, 0, 2},
        {"Yes No: Esc", ButtonSet(mbYes) | ButtonSet(mbNo), Key(VK_ESCAPE), {"&Yes", "&No"}, 0, 7},
        {"Yes No: Enter",
         ButtonSet(mbYes) | ButtonSet(mbNo),
         Key(VK_RETURN),
         {"&Yes", "&No"},
         0,
         6},
        {"Yes No Cancel: Esc",
         ButtonSet(mbYes) | ButtonSet(mbNo) | ButtonSet(mbCancel),
         Key(VK_ESCAPE),
         {"&Yes", "&No", "Cancel"},
         0,
         2},
        {"OK Cancel: Enter",
         ButtonSet(mbOK) | ButtonSet(mbCancel),
         Key(VK_RETURN),
         {"OK", "Cancel"},
         0,
         1},
        {"Abort Retry Ignore: Retry first, Esc aborts",
         ButtonSet(mbAbort) | ButtonSet(mbRetry) | ButtonSet(mbIgnore),
         Key(VK_ESCAPE),
         {"&Retry", "&Abort", "&Ignore"},
         0,
         3},
        {"Abort Retry Ignore: Enter retries",
         ButtonSet(mbAbort) | ButtonSet(mbRetry) | ButtonSet(mbIgnore),
         Key(VK_RETURN),
         {"&Retry", "&Abort", "&Ignore"},
         0,
         4},
        {"every kind: No to All",
         AllKinds,
         Click("N&o to All"),
         {"&Yes", "&No", "OK", "Cancel", "&Retry", "&Abort", "&Ignore", "&All", "N&o to All",
          "Yes to &All", "&Help"},
         4,
         9},
        {"every kind: Yes to All",
         AllKinds,
         Click("Yes to &All"),
         {"&Yes", "&No", "OK", "Cancel", "&Retry", "&Abort", "&Ignore", "&All", "N&o to All",
          "Yes to &All", "&Help"},
         4,
         10},
        {"every kind: All",
         AllKinds,
         Click("&All"),
         {"&Yes", "&No", "OK", "Cancel", "&Retry", "&Abort", "&Ignore", "&All", "N&o to All",
          "Yes to &All", "&Help"},
         4,
         8},
        {"Ignore: close box", ButtonSet(mbIgnore), kCloseBox, {"&Ignore"}, 0, 2},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Shown Dialog = RunDialog([&] { return ShowStock(Case.Buttons); }, Case.Do);
        EXPECT_TRUE(Dialog.Driven);
        EXPECT_EQ(Captions(Dialog.View), Case.Captions);
        EXPECT_EQ(Dialog.View.FocusedButton, Case.Focused);
        EXPECT_EQ(Dialog.Result, Case.Result);
    }
}

// The application title comes first, then the request's title. If that is empty or blank, the
// kind's own word replaces it. mtCustom has no such word, so the application title appears twice.
TEST_F(MessageDialogTest, CaptionIsTheTitleAndTheCallersOrTheKindsCaption) {
    const struct {
        TMsgDlgType DlgType;
        const char* Title;
        std::string Caption;
    } Cases[] = {
        {mtError, "Stop!", "Tamsel Self-Updater - Stop!"},
        {mtInformation, "", "Tamsel Self-Updater - Information"},
        {mtInformation, " \t ", "Tamsel Self-Updater - Information"},
        {mtWarning, "", "Tamsel Self-Updater - Warning"},
        {mtError, "", "Tamsel Self-Updater - Error"},
        {mtConfirmation, "", "Tamsel Self-Updater - Confirm"},
        {mtCustom, "", "Tamsel Self-Updater - Tamsel Self-Updater"},
        {mtCustom, "Note", "Tamsel Self-Updater - Note"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Caption);
        Shown Dialog = RunDialog(
            [&] {
                MessageDialogRequest Request = OkMessage("Text.", Case.DlgType);
                Request.Title = Case.Title;
                return ShowMessageDialog(Request);
            },
            Click("OK"));
        EXPECT_EQ(Dialog.View.Caption, Case.Caption);
        EXPECT_EQ(Dialog.Result, 1);
    }
}

TEST_F(MessageDialogTest, CentresOnTheScreenWithoutAnActiveForm) {
    // An active form left over would become the centre instead of the screen, and the positions
    // below would not apply.
    ASSERT_EQ(Screen().ActiveForm(), nullptr);
    Shown Dialog = RunDialog([] { return ShowList("Ok"); }, kCloseBox);
    const RECT& Frame = Dialog.View.Frame;
    const int Width = Frame.right - Frame.left, Height = Frame.bottom - Frame.top;
    // Each half is rounded down on its own: a dialog 401 wide on a screen of 1920 starts at 960 -
    // 200 = 760, where (1920 - 401) / 2 would give 759.
    EXPECT_EQ(Frame.left, ClampToWorkArea(Width, Screen().Width() / 2 - Width / 2, waHorizontal));
    EXPECT_EQ(Frame.top, ClampToWorkArea(Height, Screen().Height() / 2 - Height / 2, waVertical));
}

// -1 for X or Y means not given, while 0 is a real position. Each axis is decided separately, so a
// row can fix X and leave Y to the centring.
TEST_F(MessageDialogTest, StandsOverTheActiveFormInsideTheWorkArea) {
    const RECT Area = WorkArea();
    const struct {
        const char* Name;
        int FormLeft, FormTop;
        int X, Y;
    } Cases[] = {
        {"centred over the form", 150, 100, -1, -1},
        {"pulled in at the bottom right", Area.right - 120, Area.bottom - 60, -1, -1},
        {"pulled in at the top left", Area.left - 300, Area.top - 200, -1, -1},
        {"X = 0 at the left edge", 150, 100, 0, -1},
        {"X and Y given", 150, 100, 7, 11},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFormDesign Design = TestFormDesign("Active Form", 400, 300);
        // Makes the form keep the Left and Top of the row; two rows put it partly or wholly off
        // the work area to force the dialog back in.
        Design.Position = poDesigned;
        Design.Left = Case.FormLeft;
        Design.Top = Case.FormTop;
        auto Form = NewForm<TForm>(nullptr, Design);
        Form->Show();
        SetForegroundWindow(Form->Handle());
        // The form must be active before the dialog opens, as the dialog is placed over the active
        // form and owned by it.
        ASSERT_TRUE(PumpUntil([&] { return Screen().ActiveForm() == Form.get(); }));

        bool OwnerDisabled = false;
        HWND Owner = nullptr;
        Shown Dialog = RunDialog(
            [&] {
                MessageDialogRequest Request = OkMessage("Where am I?");
                Request.X = Case.X;
                Request.Y = Case.Y;
                return ShowMessageDialog(Request);
            },
            [&](HWND Dialog) {
                // Read while the dialog is open, since the owner is disabled only for as long as
                // the modal call lasts. The test thread looks at both values after RunDialog has
                // joined the helper.
                Owner = GetWindow(Dialog, GW_OWNER);
                OwnerDisabled = !IsWindowEnabled(Form->Handle());
                ClickButton(Dialog, "OK");
            });
        EXPECT_EQ(Dialog.Result, 1);
        EXPECT_EQ(Owner, Form->Handle());
        EXPECT_TRUE(OwnerDisabled);

        const RECT& Frame = Dialog.View.Frame;
        const int Width = Frame.right - Frame.left, Height = Frame.bottom - Frame.top;
        const int CentreX = Form->Left() + Form->Width() / 2;
        const int CentreY = Form->Top() + Form->Height() / 2;
        // The near edge is applied first and the far edge last, so the far edge wins. With a work
        // area from 0 to 1920, a dialog 300 wide and a centre at 2000, 1850 is pulled back to
        // 1620. The explicit int is needed because RECT holds LONG values.
        const int Left =
            std::min<int>(std::max<int>(CentreX - Width / 2, Area.left), Area.right - Width);
        const int Top =
            std::min<int>(std::max<int>(CentreY - Height / 2, Area.top), Area.bottom - Height);
        // A given coordinate is used as it is, with no clamping.
        EXPECT_EQ(Frame.left, Case.X >= 0 ? Case.X : Left);
        EXPECT_EQ(Frame.top, Case.Y >= 0 ? Case.Y : Top);
        if (Case.X < 0) {
            EXPECT_GE(Frame.left, Area.left);
            EXPECT_LE(Frame.right, Area.right);
            EXPECT_GE(Frame.top, Area.top);
            EXPECT_LE(Frame.bottom, Area.bottom);
        }
    }
}

// The oversized rows settle which edge wins: on a work area from 0 to 1920 a size of 1960 gives
// -40, so the right edge is kept and the left one is passed.
TEST(ClampToWorkArea, KeepsEachAxisInsideAndTheFarEdgeWins) {
    const RECT Area = WorkArea();
    const int Width = Area.right - Area.left, Height = Area.bottom - Area.top;
    const struct {
        int Size, Position;
        TWorkAreaAxis Axis;
        int Expected;
    } Cases[] = {
        {100, Area.left + 50, waHorizontal, Area.left + 50},
        {100, Area.left - 50, waHorizontal, Area.left},
        {100, Area.right - 20, waHorizontal, Area.right - 100},
        {Width + 40, Area.left, waHorizontal, Area.right - Width - 40},
        {100, Area.top + 50, waVertical, Area.top + 50},
        {100, Area.top - 1, waVertical, Area.top},
        {100, Area.bottom, waVertical, Area.bottom - 100},
        {Height + 10, Area.top + 5, waVertical, Area.bottom - Height - 10},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ClampToWorkArea(Case.Size, Case.Position, Case.Axis), Case.Expected)
            << Case.Size << " at " << Case.Position;
}

// The short message leaves the width to the seven buttons.
TEST_F(MessageDialogTest, ManyButtonsWidenTheDialogWithTenPixelMargins) {
    Shown Dialog = RunDialog(
        [] {
            return ShowList("First choice,Second choice,Third choice,Fourth choice,Fifth choice,"
                            "Sixth choice,*Seventh choice",
                            "Short.");
        },
        Click("Sixth choice"));
    EXPECT_EQ(Dialog.Result, 6);
    const DialogView& View = Dialog.View;
    ASSERT_EQ(View.Buttons.size(), 7u);
    const int ClientWidth = View.Client.right - View.Client.left;
    // The left margin and the gaps are exactly 10 pixels and are not scaled with the resolution.
    // The right margin may differ by one.
    EXPECT_EQ(View.Buttons.front().Bounds.left, 10);
    for (size_t I = 1; I < View.Buttons.size(); ++I)
        EXPECT_EQ(View.Buttons[I].Bounds.left, View.Buttons[I - 1].Bounds.right + 10);
    const int RightMargin = ClientWidth - View.Buttons.back().Bounds.right;
    EXPECT_GE(RightMargin, 9);
    EXPECT_LE(RightMargin, 11);
}

TEST_F(MessageDialogTest, KeepWrappingFalseFitsTheWidthToTheLongestLine) {
    std::string Line = "This message is one line that is clearly wider than half of the screen";
    // Counts five pixels for a character and grows the text to two thirds of the screen. On a
    // screen 1920 wide that asks for 256 characters: 70 to begin with and 21 additions make 259.
    // The test for more than half the screen below confirms the real width.
    while (static_cast<int>(Line.size()) * 5 < Screen().Width() * 2 / 3)
        Line += " and more";
    Line += ".";
    auto ShowLine = [&](bool KeepWrapping) {
        return RunDialog(
            [&] {
                MessageDialogRequest Request = OkMessage(Line);
                Request.KeepWrapping = KeepWrapping;
                return ShowMessageDialog(Request);
            },
            Click("OK"));
    };
    // The same text is shown twice, so any difference in size comes from KeepWrapping.
    Shown Wrapped = ShowLine(true);
    Shown Fitted = ShowLine(false);
    ASSERT_TRUE(Wrapped.Driven && Fitted.Driven);

    auto Width = [](const RECT& R) { return R.right - R.left; };
    auto Height = [](const RECT& R) { return R.bottom - R.top; };
    const DialogView& W = Wrapped.View;
    const DialogView& F = Fitted.View;
    ASSERT_EQ(W.Message, Line);
    ASSERT_EQ(F.Message, Line);
    // Wrapping holds the label to half the screen; without it the label has to go past that limit.
    EXPECT_LE(Width(W.MessageBounds), Screen().Width() / 2);
    EXPECT_GT(Width(F.MessageBounds), Screen().Width() / 2);
    // One line: as high as a line is, and wider than the wrapped label.
    EXPECT_LT(Height(F.MessageBounds), Height(W.MessageBounds));
    // The frame grows by as much as the label does, so the margins around the message stay the
    // same.
    EXPECT_EQ(Width(F.Frame) - Width(F.MessageBounds), Width(W.Frame) - Width(W.MessageBounds));
    // The OK button stays centred under the wider message.
    ASSERT_EQ(F.Buttons.size(), 1u);
    const int ClientWidth = Width(F.Client);
    const int ButtonWidth = Width(F.Buttons[0].Bounds);
    EXPECT_EQ(F.Buttons[0].Bounds.left, (ClientWidth - ButtonWidth) / 2);
}

// The state is saved however the dialog is closed, with Y for ticked and N for not. The close box
// and Esc save it too, although both return 2.
TEST_F(MessageDialogTest, CheckBoxStateGoesToTheSettingsFileAfterEveryClose) {
    const fixture::TempFolder Folder;
    const std::string File = Folder.Path() + "TovrinCheckBoxTest.ini";
    // Sends the saved state to a file in the temporary folder instead of the usual settings file.
    Framework().SettingsFile = File;
    const struct {
        const char* Way;
        bool CheckDefault;
        Action Do;
        int Result;
        const char* Saved;
    } Cases[] = {
        {"ticked, then the close box", false,
         [](HWND Dialog) {
             WinDriver::PostClick(ChildOfClass(Dialog, "TOrvCheckBox"));
             ClickCloseBox(Dialog);
         },
         2, "Y"},
        {"left alone, then OK", false, Click("OK"), 1, "N"},
        {"ticked by default, then Esc", true, Key(VK_ESCAPE), 2, "Y"},
        {"ticked by default, unticked with -, then OK", true,
         [](HWND Dialog) {
             HWND Box = ChildOfClass(Dialog, "TOrvCheckBox");
             // Two Tabs lead from OK over Cancel to the box. Waiting for the focus matters because
             // the minus key goes to whichever control has it, and waiting for BST_UNCHECKED keeps
             // the click on OK from overtaking the key.
             PressKeyIn(Dialog, VK_TAB);
             PressKeyIn(Dialog, VK_TAB);
             WinDriver::WaitFor([&] { return WinDriver::FocusOf(Dialog) == Box; }, 5000);
             PressKeyIn(Dialog, VK_SUBTRACT);
             WinDriver::WaitFor(
                 [&] { return SendMessageA(Box, BM_GETCHECK, 0, 0) == BST_UNCHECKED; }, 5000);
             ClickButton(Dialog, "OK");
         },
         1, "N"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Way);
        // Otherwise a value saved by the row before could satisfy this one.
        DeleteFileA(File.c_str());
        DialogView Check;
        RECT Box{};
        std::string BoxCaption;
        int CaptionWidth = 0;
        Shown Dialog = RunDialog(
            [&] {
                MessageDialogRequest Request = OkMessage("Nothing to worry about.", mtWarning);
                Request.Buttons = ButtonSet(mbOK) | ButtonSet(mbCancel);
                Request.ShowCheckBox = true;
                Request.IniSection = "Warnings";
                Request.IniKey = "Nothing";
                Request.CheckCaption = "Do not show this warning again.";
                Request.CheckDefault = Case.CheckDefault;
                return ShowMessageDialog(Request);
            },
            [&](HWND Dialog) {
                // The box is measured before the row's action, since the window may be gone once
                // the dialog closes. Its rectangle is mapped to the client area to match the
                // button bounds in View.
                HWND BoxWindow = ChildOfClass(Dialog, "TOrvCheckBox");
                GetWindowRect(BoxWindow, &Box);
                MapWindowPoints(HWND_DESKTOP, Dialog, reinterpret_cast<POINT*>(&Box), 2);
                BoxCaption = WinDriver::TextOf(BoxWindow);
                CaptionWidth = TextWidthIn(BoxWindow, BoxCaption);
                Case.Do(Dialog);
            });
        EXPECT_TRUE(Dialog.Driven);
        EXPECT_EQ(Dialog.Result, Case.Result);
        char Saved[16] = {};
        // The default "<missing>" tells a key that was not written from a saved N.
        GetPrivateProfileStringA("Warnings", "Nothing", "<missing>", Saved, sizeof(Saved),
                                 File.c_str());
        EXPECT_STREQ(Saved, Case.Saved);

        // The box stands where the buttons were, centred, and they 30 below it.
        const DialogView& View = Dialog.View;
        // The next checks index the buttons, so the count has to be right first.
        ASSERT_EQ(View.Buttons.size(), 2u);
        EXPECT_EQ(BoxCaption, "Do not show this warning again.");
        EXPECT_EQ(View.Buttons[0].Bounds.top, Box.top + 30);
        const int ClientWidth = View.Client.right - View.Client.left;
        EXPECT_EQ(Box.left, (ClientWidth - (Box.right - Box.left)) / 2);
        // Measured in the dialog's font.
        EXPECT_EQ(Box.right - Box.left, CaptionWidth + 29);
        // The dialog is wide enough for the centred box with at least 10 pixels on both sides.
        EXPECT_GE(ClientWidth, Box.right - Box.left + 20);
    }
}

TEST_F(MessageDialogTest, CtrlCCopiesTheDialogText) {
    std::string Copied;
    Shown Dialog = RunDialog(
        [] { return ShowList("*Cancel,Show &Me", "The patch failed.\r\nTry again?"); },
        [&](HWND Dialog) {
            WinDriver::WaitFor([Dialog] { return GetForegroundWindow() == Dialog; }, 5000);
            if (OpenClipboard(nullptr)) {
                EmptyClipboard();
                CloseClipboard();
            }
            WinDriver::PressKeyWith(VK_CONTROL, 'C');
            // The assignment inside the condition keeps the last text read, which is compared
            // after the dialog has closed.
            WinDriver::WaitFor([&] { return (Copied = ClipboardText()) != "<none>"; }, 5000);
            PressKeyIn(Dialog, VK_ESCAPE);
        });
    // Esc presses Cancel, the first button, so the copy itself neither closed the dialog nor
    // changed its answer.
    EXPECT_EQ(Dialog.Result, 1);
    // The "&" is dropped from "Show &Me", each caption is followed by three blanks, and the line
    // break within the message is kept.
    EXPECT_EQ(Copied, "---------------------------\r\n"
                      "Tamsel Self-Updater - Confirm\r\n"
                      "---------------------------\r\n"
                      "The patch failed.\r\nTry again?\r\n"
                      "---------------------------\r\n"
                      "Cancel   Show Me   \r\n"
                      "---------------------------\r\n");
}

TEST_F(MessageDialogTest, OddListsStillGiveADialog) {
    const char* Lists[] = {
        "\"Unbalanced,Quote",           "Go,\"Stay", "Go,,Stay", "  ,  ", "*", ",", "\"\"\"",
        "1,2,3,4,5,6,7,8,9,10,11,12,13"};
    for (const char* List : Lists) {
        SCOPED_TRACE(List);
        // The first eleven entries get a button each; the rest none.
        std::vector<std::string> Expected;
        // The expected captions come from the same rule functions that have their own tests, so
        // this checks that the dialog follows them, not the rules themselves.
        const std::vector<std::string> Entries = ButtonListEntries(List);
        for (size_t I = 0; I < Entries.size() && I < 11; ++I)
            Expected.push_back(ListButtonFor(Entries[I], static_cast<int>(I) + 1).Caption);
        // The close box is the one way out that works for each list, whatever buttons it yields.
        Shown Dialog = RunDialog([&] { return ShowList(List, "Odd."); }, kCloseBox);
        EXPECT_TRUE(Dialog.Driven);
        EXPECT_EQ(Dialog.Result, 0);
        EXPECT_EQ(Captions(Dialog.View), Expected);
    }
    // Confirms that the last list really goes beyond eleven entries: with 13, the final two get no
    // button.
    EXPECT_EQ(ButtonListEntries("1,2,3,4,5,6,7,8,9,10,11,12,13").size(), 13u);
}

} // namespace
