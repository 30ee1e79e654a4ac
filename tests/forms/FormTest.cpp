#include "forms/Form.h"

#include "forms/Application.h"
#include "forms/Button.h"
#include "forms/Screen.h"
#include "framework/IdleFire.h"
#include "support/AppPump.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// A check box: a focusable control that is no push button.
class CheckBox : public TControl {
  public:
    CheckBox(TComponent* Owner, TControl* Parent) : TControl(Owner, Parent) {
        TCreateParams Params;
        Params.ClassName = "TTestCheckBox";
        Params.BaseClass = "BUTTON";
        Params.Style = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
        CreateHandle(Params);
    }
};

// A modal test form with three buttons; it records whether its owner was
// enabled when it was hidden.
class ButtonForm : public TForm {
  public:
    // The order of creation gives the tab order OK, Yes, Abort, Check. The tests of the first
    // focus and of the Tab key rely on it, so a new control belongs at the end.
    explicit ButtonForm(TComponent* Owner) : TForm(Owner, TestFormDesign("Button Form", 300, 80)) {
        OkButton = Own<TButton>(this);
        OkButton->SetName("OkButton");
        OkButton->SetCaption("OK");
        OkButton->SetBounds(10, 10, 80, 25);
        OkButton->SetModalResult(mrOk);
        YesButton = Own<TButton>(this);
        YesButton->SetName("YesButton");
        YesButton->SetCaption("&Yes");
        YesButton->SetBounds(100, 10, 80, 25);
        YesButton->SetModalResult(mrYes);
        // Yes is the default although OK gets the focus first. This keeps two rules apart: Enter
        // on the focused OK button gives mrOk, while Enter on the check box gives mrYes.
        YesButton->SetDefault(true);
        AbortButton = Own<TButton>(this);
        AbortButton->SetName("AbortButton");
        AbortButton->SetCaption("Abort");
        AbortButton->SetBounds(190, 10, 80, 25);
        AbortButton->SetModalResult(mrAbort);
        AbortButton->SetCancel(true);
        Check = Own<CheckBox>(this);
        Check->SetBounds(10, 45, 80, 20);
    }
    TButton* OkButton;
    TButton* YesButton;
    TButton* AbortButton;
    CheckBox* Check;
    // Stays -1 until a hide message arrives, then holds 0 or 1, so "never hidden" and "hidden with
    // a disabled owner" can be told apart.
    int OwnerEnabledWhenHidden = -1;

  protected:
    LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam) override {
        // WM_SHOWWINDOW with a zero WParam announces hiding. The owner has to be enabled again by
        // this moment: Windows gives the activation to another window when the active one hides,
        // and a disabled owner cannot take it.
        if (Message == WM_SHOWWINDOW && !WParam) {
            HWND Owner = GetWindow(Handle(), GW_OWNER);
            // Without an owner window GetWindow gives null, and the field becomes 0.
            OwnerEnabledWhenHidden = Owner && IsWindowEnabled(Owner);
        }
        return TForm::WndProc(Message, WParam, LParam);
    }
};

// Shows Form modally from an idle moment of the main loop and runs Action
// at the first idle moment of its modal loop. Returns the modal result.
int ShowModalAndDo(TForm& Form, std::function<void()> Action) {
    int Result = -1;
    IdleFire(PendingCallback::IsAnError, [&](TComponent*) {
        IdleFire(PendingCallback::IsAnError, [&](TComponent*) { Action(); });
        Result = Form.ShowModal();
    });
    EXPECT_TRUE(PumpUntil([&] { return Result != -1; }));
    return Result;
}

} // namespace

TEST(Form, ScalesItsDesignValuesToTheScreen) {
    TFormDesign Design = TestFormDesign("Scaled Form", 393, 343);
    // MulDiv rounds to the nearest whole number. On a screen of 96 pixels per inch the width 393
    // becomes 393 * 96 / 120 = 314.4, so 314, and the height 343 becomes 274.
    Design.DesignPixelsPerInch = 120;
    auto Form = NewForm<TForm>(nullptr, Design);
    const int Ppi = Screen().PixelsPerInch();
    EXPECT_EQ(Form->PixelsPerInch(), Ppi);
    EXPECT_EQ(Form->ClientWidth(), MulDiv(393, Ppi, 120));
    EXPECT_EQ(Form->ClientHeight(), MulDiv(343, Ppi, 120));
    LOGFONTA Font{};
    ASSERT_TRUE(GetObjectA(Form->Font(), sizeof(Font), &Font));
    // A negative lfHeight asks for a character height instead of a cell height. At 96 pixels per
    // inch the 13 becomes 10.4, so the font has -10.
    EXPECT_EQ(Font.lfHeight, -MulDiv(13, Ppi, 120));
    EXPECT_STREQ(Font.lfFaceName, "MS Sans Serif");

    auto* Button = Form->Own<TButton>(Form.get());
    // The button joins a form that is already scaled, so its design values must be converted on
    // their own: at 96 pixels per inch Left is 233 (from 232.8) and Width is 80.
    Button->SetDesignBounds(291, 303, 100, 38);
    EXPECT_EQ(Button->Left(), MulDiv(291, Ppi, 120));
    EXPECT_EQ(Button->Width(), MulDiv(100, Ppi, 120));
    // The handles are compared, not the font data: the button uses the form's own font object and
    // no equal copy.
    EXPECT_EQ(SendMessageA(Button->Handle(), WM_GETFONT, 0, 0),
              reinterpret_cast<LRESULT>(Form->Font()));
}

TEST(Form, BorderStylesAndIconsMakeTheWindowStyles) {
    const struct {
        TFormBorderStyle Border;
        TBorderIcons Icons;
        // All bits of StyleOn and ExOn must be set and all bits of StyleOff clear; bits named in
        // none of them are not looked at.
        DWORD StyleOn, StyleOff, ExOn;
    } Cases[] = {
        {bsDialog, biSystemMenu, WS_CAPTION | WS_SYSMENU,
         WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_DLGMODALFRAME},
        {bsToolWindow, biSystemMenu, WS_CAPTION | WS_SYSMENU,
         WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_EX_TOOLWINDOW},
        {bsSizeable, biSystemMenu | biMinimize | biMaximize,
         WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0},
        {bsSingle, 0, WS_CAPTION, WS_SYSMENU | WS_THICKFRAME, 0},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Border);
        TFormDesign Design = TestFormDesign("Border Form");
        Design.BorderStyle = Case.Border;
        Design.BorderIcons = Case.Icons;
        auto Form = NewForm<TForm>(nullptr, Design);
        DWORD Style = static_cast<DWORD>(GetWindowLongPtrA(Form->Handle(), GWL_STYLE));
        DWORD Ex = static_cast<DWORD>(GetWindowLongPtrA(Form->Handle(), GWL_EXSTYLE));
        // Compared with the whole mask instead of zero, because WS_CAPTION consists of two bits
        // and one of them alone is only a border.
        EXPECT_EQ(Style & Case.StyleOn, Case.StyleOn);
        EXPECT_EQ(Style & Case.StyleOff, 0u);
        EXPECT_EQ(Ex & Case.ExOn, Case.ExOn);
        // The design size is that of the client area, so it stays the same whichever frame is put
        // around it.
        EXPECT_EQ(Form->ClientWidth(), 240);
    }
}

TEST(Form, ShowsCentredOnTheScreenOrMaximised) {
    auto Centred = NewForm<TForm>(nullptr, TestFormDesign("Centred Form"));
    EXPECT_FALSE(Centred->Visible());
    Centred->Show();
    // The division drops the remainder: a form 251 wide on a screen 1024 wide stands at 773 / 2 =
    // 386.
    EXPECT_EQ(Centred->Left(), (Screen().Width() - Centred->Width()) / 2);
    EXPECT_EQ(Centred->Top(), (Screen().Height() - Centred->Height()) / 2);

    auto Maximised = NewForm<TForm>(nullptr, TestFormDesign("Maximised Form"));
    Maximised->SetWindowState(wsMaximized);
    // Before Show the state is only remembered. The window itself is maximised when it is shown.
    EXPECT_FALSE(IsZoomed(Maximised->Handle()));
    Maximised->Show();
    EXPECT_TRUE(IsZoomed(Maximised->Handle()));
    EXPECT_EQ(Maximised->WindowState(), wsMaximized);
}

TEST(Form, CreationErrorGoesToTheErrorBoxAndCreationGoesOn) {
    Application().SetTitle("Create Error Test");
    class FailingForm : public TForm {
      public:
        FailingForm() : TForm(nullptr, TestFormDesign("Failing Form")) {
            // Set in the constructor's body, after the base class is built, so the event can only
            // be raised later, while NewForm is still at work.
            OnCreate = [](TComponent*) {
                throw std::runtime_error("Data drive Q: does not exist!");
            };
        }
    };
    // Has to exist before NewForm is called, since the error box comes up during that call.
    WinDriver::DialogAnswerer Box("Create Error Test", "OK");
    auto Form = NewForm<FailingForm>();
    ASSERT_TRUE(Box.Wait());
    EXPECT_EQ(Box.Message(), "Data drive Q: does not exist!");
    EXPECT_NE(Form->Handle(), nullptr);
}

TEST(Form, ShowModalEndsTheWayItIsAsked) {
    // Posted messages are handled after the action has returned to the modal loop, whereas Close()
    // and SetModalResult() act at once, from inside the idle callback. Both routes must give the
    // listed result.
    const struct {
        const char* Way;
        std::function<void(ButtonForm&)> Action;
        int Result;
    } Cases[] = {
        {"click OK", [](ButtonForm& F) { WinDriver::PostClick(F.OkButton->Handle()); }, mrOk},
        {"close box", [](ButtonForm& F) { WinDriver::PostClose(F.Handle()); }, mrCancel},
        {"Close()", [](ButtonForm& F) { F.Close(); }, mrCancel},
        {"ModalResult", [](ButtonForm& F) { F.SetModalResult(mrRetry); }, mrRetry},
        {"Esc presses the cancel button",
         [](ButtonForm& F) {
             // The key goes to the focused OK button, yet the result is that of the Abort button.
             // An mrCancel here would mean that Esc had merely closed the form.
             PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
             (void)F;
         },
         mrAbort},
        {"Enter presses the focused button",
         [](ButtonForm& F) { PostMessageA(F.OkButton->Handle(), WM_KEYDOWN, VK_RETURN, 0); }, mrOk},
        {"Enter presses the default button",
         [](ButtonForm& F) {
             // The check box is no push button, so Enter is left to the default button.
             F.Check->SetFocus();
             PostMessageA(F.Check->Handle(), WM_KEYDOWN, VK_RETURN, 0);
         },
         mrYes},
        {"mnemonic", [](ButtonForm& F) { PostMessageA(F.Handle(), WM_SYSCHAR, 'y', 0); }, mrYes},
    };
    auto Owner = NewForm<TForm>(nullptr, TestFormDesign("Modal Owner", 400, 300));
    Owner->Show();
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Way);
        // A new form for each case, so that OwnerEnabledWhenHidden starts at -1 again.
        auto Form = NewForm<ButtonForm>(Owner.get());
        bool OwnerDisabledWhileModal = false;
        int Result = ShowModalAndDo(*Form, [&] {
            OwnerDisabledWhileModal = !IsWindowEnabled(Owner->Handle());
            EXPECT_EQ(Form->OkButton->Handle(), GetFocus());
            Case.Action(*Form);
        });
        EXPECT_EQ(Result, Case.Result);
        EXPECT_TRUE(OwnerDisabledWhileModal);
        // The value 1 proves the order: the owner was enabled first and the form hidden
        // afterwards.
        EXPECT_EQ(Form->OwnerEnabledWhenHidden, 1);
        EXPECT_TRUE(IsWindowEnabled(Owner->Handle()));
        EXPECT_FALSE(Form->Visible());
        EXPECT_FALSE(Form->Modal());
    }
}

TEST(Form, ShowModalWithoutOwnerNeverDisablesTheDesktop) {
    auto Form = NewForm<ButtonForm>(nullptr);
    bool DesktopEnabled = false;
    int Result = ShowModalAndDo(*Form, [&] {
        // Read inside the modal loop, since afterwards a window disabled for the showing could
        // already be enabled again.
        DesktopEnabled = IsWindowEnabled(GetDesktopWindow());
        Form->SetModalResult(mrOk);
    });
    EXPECT_EQ(Result, mrOk);
    EXPECT_TRUE(DesktopEnabled);
}

TEST(Form, ClosingWhileAnIdleHandlerRunsOnlyMarksTheEnd) {
    auto Form = NewForm<ButtonForm>(nullptr);
    bool OpenAfterClose = false;
    int Result = ShowModalAndDo(*Form, [&] {
        // The modal loop is itself waiting for this callback, so it cannot end yet. Close() only
        // leaves the result for it.
        Form->Close();
        WinDriver::PostClose(Form->Handle());
        // Handles the posted close at once, nested in the callback. A second request must not hide
        // the form early either.
        Application().ProcessMessages();
        OpenAfterClose = Form->Visible() && Form->Modal();
    });
    EXPECT_TRUE(OpenAfterClose);
    EXPECT_EQ(Result, mrCancel);
}

TEST(Form, OnCloseCanRefuseTheEndOfAModalShowing) {
    auto Form = NewForm<ButtonForm>(nullptr);
    int Asked = 0;
    Form->OnClose = [&](TComponent* Sender, TCloseAction& Action) {
        EXPECT_EQ(Sender, Form.get());
        if (++Asked == 1)
            Action = caNone;
    };
    int Result = ShowModalAndDo(*Form, [&] {
        WinDriver::PostClose(Form->Handle());
        IdleFire(PendingCallback::IsAnError,
                 [&](TComponent*) { WinDriver::PostClick(Form->YesButton->Handle()); });
    });
    EXPECT_EQ(Asked, 2);
    EXPECT_EQ(Result, mrYes);
}

TEST(Form, ErrorInAnEventHandlerGoesToTheErrorBoxAndTheModalLoopGoesOn) {
    Application().SetTitle("Handler Error Test");
    auto Form = NewForm<ButtonForm>(nullptr);
    Form->OkButton->SetModalResult(mrNone);
    Form->OkButton->OnClick = [](TComponent*) { throw std::runtime_error("Bad click!"); };
    WinDriver::DialogAnswerer Box("Handler Error Test", "OK");
    int Result = ShowModalAndDo(*Form, [&] {
        WinDriver::PostClick(Form->OkButton->Handle());
        IdleFire(PendingCallback::IsAnError, [&](TComponent*) { Form->SetModalResult(mrIgnore); });
    });
    ASSERT_TRUE(Box.Wait());
    EXPECT_EQ(Box.Message(), "Bad click!");
    EXPECT_EQ(Result, mrIgnore);
}

TEST(Form, TabOrderDecidesFocusAndKeyboardNavigation) {
    auto Form = NewForm<ButtonForm>(nullptr);
    // Moving Abort from place 2 to 0 pushes OK from 0 to 1 and Yes from 1 to 2; Check stays at 3.
    Form->AbortButton->SetTabOrder(0);
    EXPECT_EQ(Form->AbortButton->TabOrder(), 0);
    EXPECT_EQ(Form->OkButton->TabOrder(), 1);
    EXPECT_EQ(Form->YesButton->TabOrder(), 2);
    std::vector<HWND> Visited;
    int Result = ShowModalAndDo(*Form, [&] {
        // The first entry is the focus before any key, so three Tabs give four entries.
        Visited.push_back(GetFocus());
        for (int I = 0; I < 3; ++I) {
            PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
            // Each Tab must be handled before the next is posted, because the next one goes to the
            // control that has the focus by then.
            Application().ProcessMessages();
            Visited.push_back(GetFocus());
        }
        Form->SetModalResult(mrOk);
    });
    EXPECT_EQ(Result, mrOk);
    EXPECT_EQ(Visited, (std::vector<HWND>{Form->AbortButton->Handle(), Form->OkButton->Handle(),
                                          Form->YesButton->Handle(), Form->Check->Handle()}));
}

TEST(Form, ActiveControlGetsTheFocusAndNoneLeavesItOnTheForm) {
    auto Form = NewForm<ButtonForm>(nullptr);
    Form->SetActiveControl(Form->YesButton);
    HWND Focused = nullptr;
    ShowModalAndDo(*Form, [&] {
        Focused = GetFocus();
        Form->SetModalResult(mrOk);
    });
    EXPECT_EQ(Focused, Form->YesButton->Handle());

    class LabelOnlyForm : public TForm {
      public:
        LabelOnlyForm() : TForm(nullptr, TestFormDesign("No Tab Stops")) {}
    };
    auto Plain = NewForm<LabelOnlyForm>();
    // With no active control and no tab stop there is nothing to focus but the form window.
    Plain->SetActiveControl(nullptr);
    ShowModalAndDo(*Plain, [&] {
        // Focused still holds the Yes button's handle from the first part, so a value left over
        // would fail the check below.
        Focused = GetFocus();
        Plain->SetModalResult(mrOk);
    });
    EXPECT_EQ(Focused, Plain->Handle());
}

TEST(Form, ComponentsHaveNamesAndTheirOwnerFreesThem) {
    auto Form = NewForm<ButtonForm>(nullptr);
    // Names are found without regard to case: "yesbutton" finds "YesButton".
    EXPECT_EQ(Form->FindComponent("yesbutton"), Form->YesButton);
    EXPECT_EQ(Form->FindComponent("NoButton"), nullptr);
    EXPECT_EQ(Form->YesButton->OwnerForm(), Form.get());
    // Taken before the form goes, because YesButton is a dangling pointer after the reset. The
    // handle value can still be given to IsWindow.
    HWND Button = Form->YesButton->Handle();
    Form.reset();
    EXPECT_FALSE(IsWindow(Button));
}
