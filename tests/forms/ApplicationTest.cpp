#include "forms/Application.h"

#include "forms/Screen.h"
#include "support/AppPump.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

constexpr UINT WM_SYSTIMER = 0x0118;

// A hidden form that counts the messages posted to it.
class CountingForm : public TForm {
  public:
    CountingForm() : TForm(nullptr, TestFormDesign("Counting Form")) {}
    std::map<UINT, int> Seen;

  protected:
    LRESULT WndProc(UINT Message, WPARAM WParam, LPARAM LParam) override {
        ++Seen[Message];
        return TForm::WndProc(Message, WParam, LParam);
    }
};

} // namespace

TEST(Application, HasAHiddenApplicationWindowCarryingTheTitle) {
    Application().SetTitle("Window Title Test");
    HWND Window = FindWindowA("TApplication", "Window Title Test");
    EXPECT_EQ(Window, Application().Handle());
    EXPECT_FALSE(IsWindowVisible(Window));
    Application().SetTitle("Renamed");
    EXPECT_EQ(WinDriver::TextOf(Window), "Renamed");
}

TEST(Application, MouseMovesPaintsAndCaretBlinksGiveNoNewIdleMoment) {
    auto Form = NewForm<CountingForm>();
    int Idles = 0;
    Application().SetOnIdle([&](TComponent*, bool&) { ++Idles; });
    ASSERT_TRUE(PumpUntil([&] { return Idles >= 1; }));

    for (UINT Message : {UINT(WM_MOUSEMOVE), UINT(WM_NCMOUSEMOVE), UINT(WM_PAINT), WM_SYSTIMER}) {
        SCOPED_TRACE(Message);
        const int Before = Idles;
        const int Seen = Form->Seen[Message];
        for (int I = 0; I < 5; ++I)
            PostMessageA(Form->Handle(), Message, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return Form->Seen[Message] == Seen + 5; }));
        EXPECT_EQ(Idles, Before);
    }
}

TEST(Application, EveryOtherMessageGivesANewIdleMoment) {
    auto Form = NewForm<CountingForm>();
    int Idles = 0;
    Application().SetOnIdle([&](TComponent*, bool&) { ++Idles; });
    ASSERT_TRUE(PumpUntil([&] { return Idles >= 1; }));

    for (UINT Message : {UINT(WM_NULL), UINT(WM_TIMER), UINT(WM_USER + 7), UINT(WM_KEYUP)}) {
        SCOPED_TRACE(Message);
        const int Before = Idles;
        PostMessageA(Form->Handle(), Message, 0, 0);
        EXPECT_TRUE(PumpUntil([&] { return Idles == Before + 1; }));
    }
}

TEST(Application, IdleHandlerThatIsNotDoneIsCalledAgainWithoutAMessage) {
    int Idles = 0;
    Application().SetOnIdle([&](TComponent*, bool& Done) { Done = ++Idles >= 4; });
    // The pump posts only mouse moves, which give no idle moment of their own.
    EXPECT_TRUE(PumpUntil([&] { return Idles >= 4; }));
}

TEST(Application, ErrorInIdleHandlerGoesToTheErrorBoxAndTheLoopGoesOn) {
    Application().SetTitle("Error Box Test");
    int Calls = 0;
    Application().SetOnIdle([&](TComponent*, bool&) {
        if (++Calls == 1)
            throw std::runtime_error("Disk not ready");
    });
    WinDriver::DialogAnswerer Box("Error Box Test", "OK");
    ASSERT_TRUE(PumpUntil([&] { return Calls >= 5; }, 20000, true));
    ASSERT_TRUE(Box.Wait());
    EXPECT_EQ(Box.Message(), "Disk not ready.");
}

TEST(Application, ErrorBoxAddsAFullStopOnlyAfterOtherCharacters) {
    const struct {
        const char* Raised;
        const char* Shown;
    } Cases[] = {
        {"Disk not ready", "Disk not ready."},
        {"Disk not ready.", "Disk not ready."},
        {"Data drive X: does not exist!", "Data drive X: does not exist!"},
    };
    Application().SetTitle("Full Stop Test");
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Raised);
        WinDriver::DialogAnswerer Box("Full Stop Test", "OK");
        Application().HandleException(std::runtime_error(Case.Raised));
        ASSERT_TRUE(Box.Wait());
        EXPECT_EQ(Box.Message(), Case.Shown);
    }
}

TEST(Application, OnExceptionTakesErrorsInsteadOfTheBox) {
    std::string Caught;
    Application().SetOnException(
        [&](TComponent*, const std::exception& Error) { Caught = Error.what(); });
    Application().SetOnIdle([](TComponent*, bool&) { throw std::runtime_error("Quietly"); });
    ASSERT_TRUE(PumpUntil([&] { return !Caught.empty(); }));
    EXPECT_EQ(Caught, "Quietly");
}

TEST(Application, ClosingTheMainFormEndsRun) {
    TForm& Main = Application().CreateForm<TForm>(TestFormDesign("Main Form Test"));
    EXPECT_EQ(Application().MainForm(), &Main);
    Application().SetOnIdle([&](TComponent*, bool&) { Main.Close(); });
    Application().Run();
    EXPECT_TRUE(Application().Terminated());
}

TEST(Application, TerminateEndsTheLoopYetAnErrorBoxStillWaitsForTheUser) {
    Application().SetTitle("Terminate Test");
    Application().CreateForm<TForm>(TestFormDesign("Terminated Main Form"));
    Application().Terminate();
    EXPECT_TRUE(Application().Terminated());
    {
        WinDriver::DialogAnswerer Box("Terminate Test", "OK");
        Application().HandleException(std::runtime_error("Data drive Q: does not exist!"));
        ASSERT_TRUE(Box.Wait());
        EXPECT_EQ(Box.Message(), "Data drive Q: does not exist!");
    }
    Application().Run();
    EXPECT_TRUE(Application().Terminated());
}

TEST(Screen, HourGlassShowsAtOnceAndOverOurWindows) {
    auto Form = NewForm<TForm>(nullptr, TestFormDesign("Cursor Test"));
    Form->Show();
    HCURSOR Wait = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT));
    HCURSOR Arrow = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));

    Screen().SetCursor(crHourGlass);
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    EXPECT_EQ(GetCursor(), Wait);

    SetCursor(Arrow);
    SendMessageA(Form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Form->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), Wait);

    Screen().SetCursor(crDefault);
    SendMessageA(Form->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(Form->Handle()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), Arrow);
}

TEST(Screen, KnowsTheFormsAndTheActiveOne) {
    auto First = NewForm<TForm>(nullptr, TestFormDesign("First Form"));
    auto Second = NewForm<TForm>(nullptr, TestFormDesign("Second Form"));
    EXPECT_EQ(Screen().Forms(), (std::vector<TForm*>{First.get(), Second.get()}));
    EXPECT_EQ(Screen().Width(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GT(Screen().PixelsPerInch(), 0);

    Second->Show();
    ASSERT_TRUE(PumpUntil([&] { return Second->Active(); }));
    EXPECT_EQ(Screen().ActiveForm(), Second.get());
    Second.reset();
    EXPECT_EQ(Screen().ActiveForm(), nullptr);
    EXPECT_EQ(Screen().Forms(), (std::vector<TForm*>{First.get()}));
}
