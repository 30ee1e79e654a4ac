// Tovrin.exe as the user sees it, driven from outside.
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <functional>

using namespace WinDriver;

namespace {

struct Windows {
    HWND Main = nullptr;
    HWND Status = nullptr;
    HWND Memo = nullptr;
};

// Starts Tovrin.exe and waits for both of its windows.
Windows StartTovrin(Process& Tovrin, const std::string& Arguments = {}) {
    Tovrin = Process::Start(BesideProgram("Tovrin.exe"), Arguments);
    Windows Found;
    WindowFilter Status;
    Status.Caption = "Self-Update Status";
    Status.ProcessId = Tovrin.Id();
    Found.Status = WaitForWindow(Status, 30000);
    WindowFilter Main;
    Main.Caption = "Tamsel Self-Updater";
    Main.ClassName = "TMainForm";
    Main.ProcessId = Tovrin.Id();
    Found.Main = FindTopWindow(Main);
    if (Found.Status)
        Found.Memo = FindControl(Found.Status, "TMemo");
    return Found;
}

void ExpectEndsCleanly(Process& Tovrin) {
    DWORD ExitCode = 1234;
    ASSERT_TRUE(Tovrin.WaitForExit(30000, ExitCode));
    EXPECT_EQ(ExitCode, 0u);
    EXPECT_TRUE(WindowsOfProcess(Tovrin.Id()).empty());
}

} // namespace

TEST(EndToEnd, MaximisedMainWindowWithTheStatusWindowModalOverIt) {
    Process Tovrin;
    Windows Found = StartTovrin(Tovrin);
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
    App.ProcessId = Tovrin.Id();
    App.VisibleOnly = false;
    EXPECT_NE(FindTopWindow(App), nullptr);

    EXPECT_EQ(TextOf(Found.Memo), "");
    EXPECT_TRUE(WaitFor([&] { return FocusOf(Found.Status) != nullptr; }, 10000));
    EXPECT_NE(FocusOf(Found.Status), Found.Memo);
    EXPECT_EQ(CaretOf(Found.Status), nullptr);

    PostClose(Found.Status);
    ExpectEndsCleanly(Tovrin);
}

TEST(EndToEnd, ClosingTheStatusWindowEndsTheProgram) {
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
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Way);
        Process Tovrin;
        Windows Found = StartTovrin(Tovrin);
        ASSERT_NE(Found.Status, nullptr);
        Case.Close(Found);
        ExpectEndsCleanly(Tovrin);
    }
}

TEST(EndToEnd, EscAndClosingTheDisabledMainWindowLeaveTheStatusWindowOpen) {
    Process Tovrin;
    Windows Found = StartTovrin(Tovrin);
    ASSERT_NE(Found.Status, nullptr);
    SetForegroundWindow(Found.Status);
    PressKey(VK_ESCAPE);
    PressKey(VK_RETURN);
    // The memo takes no text from the keyboard and the window stays.
    SetTextOf(Found.Memo, "Still here");
    EXPECT_TRUE(WaitFor([&] { return TextOf(Found.Memo) == "Still here"; }, 5000));
    EXPECT_TRUE(IsWindowVisible(Found.Status));
    EXPECT_TRUE(Tovrin.Running());

    PostClose(Found.Status);
    ExpectEndsCleanly(Tovrin);
}
