// Tovrin.exe as the user sees it, driven from outside. The run is a restart:
// it waits while a window of this test with the application's title exists,
// so the status window stays open until the test lets the run go on. The
// application is a copy of probe_child.exe, relaunched at the end.
#include "forms/Application.h"
#include "support/AppPump.h"
#include "support/Fixture.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

using namespace WinDriver;

namespace {

using fixture::Exists;

const char kWaitingLog[] = "Waiting for running version to close...";

struct Windows {
    HWND Main = nullptr;
    HWND Status = nullptr;
    HWND Memo = nullptr;
};

class EndToEnd : public testing::Test {
  protected:
    void SetUp() override {
        const std::string Id = std::to_string(GetCurrentProcessId());
        FHome = FTemp.Path();
        ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(), (FHome + "App.exe").c_str(),
                              FALSE));
        FTitle = "Running App " + Id;
        StartRunningApp();
    }

    void TearDown() override {
        LetTheRunGoOn();
        if (FRunningApp.Running())
            FRunningApp.Terminate();
        // The relaunched probe ends by itself; its log is written at its start.
        WaitFor([&] { return Exists(FHome + "App.exe.log"); }, 10000);
    }

    // Starts Tovrin.exe in Mode (a keyword or the patch folder) and waits
    // for both windows and the run's first line.
    Windows Start(const std::string& Mode = "\xABRESTART\xBB") {
        FTovrin =
            Process::Start(BesideProgram("Tovrin.exe"), Quote("App.exe") + " " + Quote(Mode) + " " +
                                                            Quote(FHome) + " " + FTitle);
        Windows Found;
        WindowFilter Status;
        Status.Caption = "Self-Update Status";
        Status.ProcessId = FTovrin.Id();
        Found.Status = WaitForWindow(Status, 30000);
        WindowFilter Main;
        Main.Caption = "Tamsel Self-Updater";
        Main.ClassName = "TMainForm";
        Main.ProcessId = FTovrin.Id();
        Found.Main = FindTopWindow(Main);
        if (Found.Status)
            Found.Memo = FindControl(Found.Status, "TMemo");
        EXPECT_TRUE(WaitFor([&] { return TextOf(Found.Memo) == kWaitingLog; }, 30000))
            << TextOf(Found.Memo);
        return Found;
    }

    // The running application: a program of its own, as Tovrin waits for
    // the process that showed the title to end, not only for its window.
    void StartRunningApp() {
        FRunningApp =
            Process::Start(BesideProgram("probe_child.exe"),
                           "--window=" + Quote(FTitle) + " --out=" + Quote(FHome + "running.log"));
        ASSERT_TRUE(WaitFor(
            [&] {
                return !TopWindows({FTitle, "", FRunningApp.Id(), false}).empty();
            },
            20000));
    }

    // The running application closes: the run goes on to its end.
    void LetTheRunGoOn() {
        for (HWND Window : TopWindows({FTitle, "", FRunningApp.Id(), false}))
            PostClose(Window);
    }

    void ExpectEndsCleanly() {
        DWORD ExitCode = 1234;
        ASSERT_TRUE(FTovrin.WaitForExit(30000, ExitCode));
        EXPECT_EQ(ExitCode, 0u);
        EXPECT_TRUE(WindowsOfProcess(FTovrin.Id()).empty());
    }

    fixture::TempFolder FTemp;
    std::string FHome;
    std::string FTitle;
    Process FRunningApp;
    Process FTovrin;
};

} // namespace

TEST_F(EndToEnd, MaximisedMainWindowWithTheStatusWindowModalOverIt) {
    Windows Found = Start();
    ASSERT_NE(Found.Status, nullptr);
    ASSERT_NE(Found.Main, nullptr);
    ASSERT_NE(Found.Memo, nullptr);

    EXPECT_TRUE(IsZoomed(Found.Main));
    EXPECT_TRUE(IsWindowVisible(Found.Main));
    EXPECT_EQ(ClassOf(Found.Status), "TStatusForm");
    EXPECT_EQ(GetWindow(Found.Status, GW_OWNER), Found.Main);
    EXPECT_FALSE(IsWindowEnabled(Found.Main));
    EXPECT_TRUE(IsWindowEnabled(Found.Status));
    EXPECT_EQ(GetWindowLongPtrA(Found.Status, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);

    // The logo lies on the gradient, 2 pixels in from the corner.
    HWND Backdrop = FindControl(Found.Main, "TBackDrop");
    HWND Logo = FindControl(Found.Main, "TImage");
    ASSERT_NE(Backdrop, nullptr);
    ASSERT_NE(Logo, nullptr);
    EXPECT_EQ(GetParent(Logo), Backdrop);
    RECT Client{}, LogoRect{};
    GetClientRect(Found.Main, &Client);
    GetWindowRect(Logo, &LogoRect);
    MapWindowPoints(HWND_DESKTOP, Found.Main, reinterpret_cast<POINT*>(&LogoRect), 2);
    EXPECT_EQ(LogoRect.right, Client.right - 2);
    EXPECT_EQ(LogoRect.bottom, Client.bottom - 2);
    EXPECT_EQ(LogoRect.right - LogoRect.left, 100);

    // The hidden application window carries the title.
    WindowFilter App;
    App.ClassName = "TApplication";
    App.Caption = "Tamsel Self-Updater";
    App.ProcessId = FTovrin.Id();
    App.VisibleOnly = false;
    EXPECT_NE(FindTopWindow(App), nullptr);

    // The log never has the focus and shows no caret.
    EXPECT_TRUE(WaitFor([&] { return FocusOf(Found.Status) != nullptr; }, 10000));
    EXPECT_NE(FocusOf(Found.Status), Found.Memo);
    EXPECT_EQ(CaretOf(Found.Status), nullptr);

    LetTheRunGoOn();
    ExpectEndsCleanly();
    EXPECT_TRUE(WaitFor([&] { return Exists(FHome + "App.exe.log"); }, 10000));
}

// Alt held at the run's end keeps the status window open, unless the user
// closed it during the run: then it closes when the run ends.
// Once files move (here while a patch runs), closing the status window ends
// it with the run.
TEST_F(EndToEnd, ClosingTheStatusWindowDuringTheRunEndsItWithTheRun) {
    const struct {
        const char* Way;
        std::function<void(const Windows&)> Close;
    } Cases[] = {
        {"WM_CLOSE", [](const Windows& W) { PostClose(W.Status); }},
        {"close box", [](const Windows& W) { PostMessageA(W.Status, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4",
         [](const Windows& W) {
             SetForegroundWindow(W.Status);
             PressKeyWith(VK_MENU, VK_F4);
         }},
    };
    const std::string Patches = FHome + "patches\\";
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Way);
        if (!FRunningApp.Running())
            StartRunningApp();
        // A patch that takes its time: its code file lies beside it.
        CreateDirectoryA(Patches.c_str(), nullptr);
        ASSERT_TRUE(CopyFileA(BesideProgram("probe_child.exe").c_str(),
                              (Patches + "01Patch1.exe").c_str(), FALSE));
        std::ofstream(Patches + "01Patch1.exe.code") << "0 3000\n";
        Windows Found = Start(Patches);
        ASSERT_NE(Found.Status, nullptr);
        LetTheRunGoOn();
        ASSERT_TRUE(WaitFor(
            [&] {
                return TextOf(Found.Memo).find("Executing patch 01Patch1...") != std::string::npos;
            },
            30000))
            << TextOf(Found.Memo);
        Case.Close(Found);
        // Looked at once the close has been handled: a message sent to the
        // window is handled when its thread next looks for messages, before
        // the posted ones, so the second of two is handled after the close.
        for (int Round = 0; Round < 2; ++Round) {
            DWORD_PTR Result = 0;
            ASSERT_TRUE(
                SendMessageTimeoutA(Found.Status, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &Result));
        }
        EXPECT_TRUE(IsWindowVisible(Found.Status));
        SetForegroundWindow(Found.Status);
        KeyDown(VK_MENU);
        ExpectEndsCleanly();
        KeyUp(VK_MENU);
    }
}

// While the run waits for the application and nothing has been changed,
// closing the status window asks whether to stop. "Stop" ends the run as
// given up: the application goes on running and nothing is started;
// "Keep Waiting" keeps the window and the wait.
TEST_F(EndToEnd, ClosingTheStatusWindowWhileWaitingAsksWhetherToStop) {
    for (const char* Answer : {"Stop", "Keep Waiting"}) {
        SCOPED_TRACE(Answer);
        if (!FRunningApp.Running())
            StartRunningApp();
        Windows Found = Start();
        ASSERT_NE(Found.Status, nullptr);
        PostMessageA(Found.Status, WM_SYSCOMMAND, SC_CLOSE, 0);
        HWND Dialog =
            WaitForWindow({"Tamsel Self-Updater - Confirm", "", FTovrin.Id(), true}, 30000);
        ASSERT_NE(Dialog, nullptr);
        const std::string Question = ViewOf(Dialog).Message;
        ClickButton(Dialog, Answer);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(Dialog); }, 10000));
        EXPECT_NE(Question.find("Stop waiting? Nothing has been changed yet."), std::string::npos)
            << Question;
        if (std::string(Answer) == "Stop") {
            DWORD ExitCode = 1234;
            ASSERT_TRUE(FTovrin.WaitForExit(30000, ExitCode));
            EXPECT_EQ(ExitCode, 2u); // gave up
            EXPECT_TRUE(WindowsOfProcess(FTovrin.Id()).empty());
            EXPECT_TRUE(FRunningApp.Running());
            EXPECT_FALSE(Exists(FHome + "App.exe.log"));
        } else {
            EXPECT_TRUE(IsWindowVisible(Found.Status));
            EXPECT_EQ(TextOf(Found.Memo), kWaitingLog);
            LetTheRunGoOn();
            ExpectEndsCleanly();
        }
    }
}

TEST_F(EndToEnd, AltHeldAtTheEndKeepsTheStatusWindowOpenUntilItIsClosed) {
    Windows Found = Start();
    ASSERT_NE(Found.Status, nullptr);
    SetForegroundWindow(Found.Status);
    KeyDown(VK_MENU);
    LetTheRunGoOn();
    const std::string Log = std::string(kWaitingLog) +
                            "Done.\r\nWaiting for running version to terminate...Done.\r\n"
                            "Launching new version...\r\n";
    EXPECT_TRUE(WaitFor([&] { return TextOf(Found.Memo) == Log; }, 30000)) << TextOf(Found.Memo);
    // Another key pressed meanwhile, so releasing Alt opens no menu.
    PressKey(VK_SHIFT);
    KeyUp(VK_MENU);
    EXPECT_TRUE(IsWindowVisible(Found.Status));
    EXPECT_TRUE(FTovrin.Running());

    PostClose(Found.Status);
    ExpectEndsCleanly();
}
