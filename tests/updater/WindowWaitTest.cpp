// The wait for the running version's window, against real windows of other
// processes that change in the ways the system reports (or does not).
#include "updater/WindowWait.h"

#include "base/WideText.h"
#include "forms/Application.h"
#include "forms/Handles.h"
#include "support/Fixture.h"
#include "support/WinDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <functional>
#include <string>
#include <thread>

using namespace WinDriver;

namespace {

// A window with a caption of its own, shown by a program that keeps running
// after the window has gone.
struct ProbeWindow {
    Process App;
    HWND Window = nullptr;
};

class WindowWaitTest : public testing::Test {
  protected:
    void SetUp() override {
        const auto* Info = testing::UnitTest::GetInstance()->current_test_info();
        const std::string Name =
            std::string(Info->name()) + " " + std::to_string(GetCurrentProcessId());
        FTitle = "Window Wait " + Name;
        FLog = FTemp.Path() + "window-wait.log";
        // The wait's loop handles this thread's messages through the
        // application object, which must belong to this thread.
        Application();
    }

    ProbeWindow Show() {
        ProbeWindow Probe;
        Probe.App = Process::Start(BesideProgram("probe_child.exe"), Quote("--window=" + FTitle) +
                                                                         " --linger=60000 " +
                                                                         Quote("--out=" + FLog));
        Probe.Window = WaitForWindow({FTitle, "", Probe.App.Id(), false}, 20000);
        return Probe;
    }

    // Answered only from inside a message loop of this thread: once it
    // returns, the wait is running and has looked at the caption since.
    static bool WaitIsRunning() {
        DWORD_PTR Result = 0;
        return SendMessageTimeoutA(Application().Handle(), WM_NULL, 0, 0, SMTO_NORMAL, 5000,
                                   &Result) != 0;
    }

    // Runs the wait on this thread while Act works on another. A watchdog
    // closes every window with the caption if the wait has not ended 30 s
    // after Act. Returns the owner the wait gave, and Ended false when the
    // watchdog had to step in.
    ProcessHandle WaitWhile(const std::function<void(const std::atomic<bool>& Ended)>& Act,
                            bool& Ended) {
        std::atomic<bool> WaitEnded{false};
        std::atomic<bool> Rescued{false};
        std::string Failure;
        std::thread Actor([&] {
            // An exception must not end the test program here: the probe
            // programs it started would outlive it.
            try {
                Act(WaitEnded);
            } catch (const std::exception& Error) {
                Failure = Error.what();
            }
            if (!WaitFor([&] { return WaitEnded.load(); }, 30000)) {
                Rescued = true;
                for (HWND Window : TopWindows({FTitle, "", 0, false}))
                    PostClose(Window);
            }
        });
        ProcessHandle Owner = WaitWhileWindowOpen(FTitle, ApplicationPump()).Owner;
        WaitEnded = true;
        Actor.join();
        EXPECT_EQ(Failure, "");
        Ended = !Rescued;
        return Owner;
    }

    std::string FTitle;
    fixture::TempFolder FTemp;
    std::string FLog;
};

struct EndingCase {
    const char* Name;
    // What happens to the window while the wait runs.
    std::function<void(ProbeWindow& Probe, const std::string& Title)> Change;
    bool WindowRemains;
    bool ProgramRuns;
};

const EndingCase kEndings[] = {
    {"destroyed while its program runs on",
     [](ProbeWindow& Probe, const std::string&) { PostClose(Probe.Window); }, false, true},
    {"caption changed",
     [](ProbeWindow& Probe, const std::string& Title) {
         SetTextOf(Probe.Window, Title + " (closing)");
     },
     true, true},
    {"its program ended", [](ProbeWindow& Probe, const std::string&) { Probe.App.Terminate(); },
     false, false},
};

TEST_F(WindowWaitTest, EachWayTheWindowGoesEndsTheWait) {
    for (const EndingCase& Ending : kEndings) {
        SCOPED_TRACE(Ending.Name);
        ProbeWindow Probe = Show();
        ASSERT_NE(Probe.Window, nullptr);
        bool Returned = false;
        const ProcessHandle Owner = WaitWhile(
            [&](const std::atomic<bool>&) {
                if (WaitIsRunning())
                    Ending.Change(Probe, FTitle);
            },
            Returned);
        EXPECT_TRUE(Returned);
        EXPECT_EQ(FindWindowA(nullptr, FTitle.c_str()), nullptr);
        EXPECT_EQ(IsWindow(Probe.Window) != FALSE, Ending.WindowRemains);
        EXPECT_EQ(Probe.App.Running(), Ending.ProgramRuns);
        // The owner given back is the program that showed the window.
        ASSERT_TRUE(Owner);
        EXPECT_EQ(WaitForSingleObject(Owner.Get(), 0),
                  Ending.ProgramRuns ? DWORD(WAIT_TIMEOUT) : DWORD(WAIT_OBJECT_0));
        Probe.App.Terminate();
        EXPECT_EQ(WaitForSingleObject(Owner.Get(), 5000), DWORD(WAIT_OBJECT_0));
    }
}

TEST_F(WindowWaitTest, HiddenWindowKeepsTheWaitGoing) {
    ProbeWindow Probe = Show();
    ASSERT_NE(Probe.Window, nullptr);
    bool StillWaitingWhileHidden = false;
    bool Returned = false;
    WaitWhile(
        [&](const std::atomic<bool>& Ended) {
            if (!WaitIsRunning())
                return;
            ShowWindowAsync(Probe.Window, SW_HIDE);
            if (!WaitFor([&] { return !IsWindowVisible(Probe.Window); }, 10000))
                return;
            // Two answers: the wait has woken and looked again since the hide.
            StillWaitingWhileHidden = WaitIsRunning() && WaitIsRunning() && !Ended;
            PostClose(Probe.Window);
        },
        Returned);
    EXPECT_TRUE(StillWaitingWhileHidden);
    EXPECT_TRUE(Returned);
    EXPECT_FALSE(IsWindow(Probe.Window));
}

TEST_F(WindowWaitTest, AnotherProgramsWindowWithTheCaptionIsWaitedForToo) {
    ProbeWindow First = Show();
    ASSERT_NE(First.Window, nullptr);
    ProbeWindow Second;
    bool StillWaitingForTheSecond = false;
    bool Returned = false;
    const ProcessHandle Owner = WaitWhile(
        [&](const std::atomic<bool>& Ended) {
            if (!WaitIsRunning())
                return;
            // The wait watches the first program; a second one takes over
            // the caption before the first ends.
            Second = Show();
            if (!Second.Window)
                return;
            First.App.Terminate();
            StillWaitingForTheSecond = WaitIsRunning() && WaitIsRunning() && !Ended;
            PostClose(Second.Window);
        },
        Returned);
    EXPECT_TRUE(StillWaitingForTheSecond);
    EXPECT_TRUE(Returned);
    // The owner given back is the second program: it runs on, the first has ended.
    ASSERT_TRUE(Owner);
    EXPECT_EQ(WaitForSingleObject(Owner.Get(), 0), DWORD(WAIT_TIMEOUT));
    Second.App.Terminate();
    EXPECT_EQ(WaitForSingleObject(Owner.Get(), 5000), DWORD(WAIT_OBJECT_0));
}

TEST_F(WindowWaitTest, NoWindowNoWaitAndNoOwner) {
    EXPECT_FALSE(WaitWhileWindowOpen(FTitle, ApplicationPump()).Owner);
}

// A title that is the caption of one of this program's own windows (the
// status window's, say) never makes the wait wait for itself; another
// program's window with the same caption is still found.
TEST_F(WindowWaitTest, OwnWindowsNeverCountAsTheApplications) {
    const UniqueWindow Own(CreateWindowExW(0, L"STATIC", Wide(FTitle).c_str(), WS_OVERLAPPED, 0, 0,
                                           10, 10, nullptr, nullptr, GetModuleHandleW(nullptr),
                                           nullptr));
    ASSERT_TRUE(Own);
    EXPECT_EQ(FindApplicationWindow(FTitle), nullptr);
    EXPECT_FALSE(WaitWhileWindowOpen(FTitle, ApplicationPump()).Owner);
    const ProbeWindow Other = Show();
    ASSERT_TRUE(Other.Window);
    EXPECT_EQ(FindApplicationWindow(FTitle), Other.Window);
}

} // namespace
